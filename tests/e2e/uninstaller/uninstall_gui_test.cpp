// The interactive uninstaller under Wine, driven as a user would from this
// process: every question and message box is read (caption, text, button
// captions) and answered with posted clicks, and the progress window is
// sampled while it stands. Each test runs in its own prefix copy without the
// host's drive (run_in_clone.sh).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/win/ui_driver.h"
#include "tests/e2e/uninstaller/removal_fixture.h"
#include "uninstaller/resources/resource_ids.h"

namespace {

using namespace fixture;

// Texts unlike the uninstaller's own fallbacks, so every caption the tests
// see must have come from the log.
const std::vector<std::string> TEXTS = {
    "Pavo GUI Removal", "Remove Pavo GUI and all of its parts?", "Pavo GUI is gone.", "&Ja", "Ja, &alle", "&Nein",
    "Nein, &keine", "No memory left.", "The removal data is broken.", "Locked file: %s. Remove it?",
    "Nobody uses %s now. Remove it?", "Deleting files", "Deleting shortcuts", "Deleting registry entries",
    "Finishing up"};

// What run_win.cpp shows when not even the texts record can be read.
const char FALLBACK_CAPTION[] = "Uninstall";
const char FALLBACK_INVALID_LOG[] = "The uninstall information is damaged; nothing was removed.";

// Puts the path in place of the first "%s" only, and returns a text without "%s" unchanged. In
// "Locked file: %s. Remove it?" the mark stands at index 13, and its two characters give way to
// the whole path, so the result is the exact text the question must show.
std::string withPath(const std::string& text, const std::string& path) {
    std::string s = text;
    size_t at = s.find("%s");
    return at == std::string::npos ? s : s.replace(at, 2, path);
}

// One question or message box as the uninstaller showed it.
struct Shown {
    bool question = false;                 // the uninstaller's own dialog; else a message box
    std::string caption, text;
    std::vector<std::string> buttons;      // visible buttons: Yes, Yes to all, No, No to all
    bool literal = false;                  // '&' in the text shows as it is, not as an accelerator
    bool progressOpen = false;             // the progress window behind it, as it stood
    std::string progressCaption, progressText, progressFile;
    bool copyRunning = false;              // the temporary copy had been started
};

// What one run of the uninstaller left to check. An exitCode of -1 together with an empty `shown`
// is what comes back when the process could not be started, so a test must not index `shown`
// before it has checked its size.
struct Session {
    int exitCode = -1;
    std::vector<Shown> shown;
    bool progressSeen = false;
    std::string progressCaption;
    std::vector<std::string> progressTexts;   // as sampled, repeats folded
};

// The id of the button to click; IDCANCEL closes the window from its title bar.
using Responder = std::function<int(const Shown&, size_t index)>;

// Must run before the box is answered, because box and controls are gone afterwards. The
// uninstaller's own dialog is known by its IDC_QUESTION_TEXT control; failing that, the text is
// taken from control 0xFFFF, the static text of a system message box. `progress` may be null, and
// then the progress fields keep their defaults.
Shown readShown(HWND box, HWND progress) {
    Shown s;
    s.caption = windowText(box);
    if (HWND question = GetDlgItem(box, IDC_QUESTION_TEXT)) {
        s.question = true;
        s.text = windowText(question);
        // The window text is the same with or without this style; only the drawing differs. So the
        // style itself has to be read to know whether a '&' in a path reaches the user.
        s.literal = (GetWindowLongA(question, GWL_STYLE) & SS_NOPREFIX) != 0;
        // Hidden buttons are left out, which is how a question with two answers is told from one
        // with four. The order of the ids fixes the order of the captions that TWO_BUTTONS and
        // FOUR_BUTTONS are compared with.
        for (int id : {IDYES, IDC_YES_TO_ALL, IDNO, IDC_NO_TO_ALL}) {
            HWND b = GetDlgItem(box, id);
            if (b && IsWindowVisible(b)) s.buttons.push_back(windowText(b));
        }
    } else if (HWND message = GetDlgItem(box, 0xFFFF)) {
        s.text = windowText(message);
    }
    if (progress && IsWindowVisible(progress)) {
        s.progressOpen = true;
        s.progressCaption = windowText(progress);
        s.progressText = windowText(GetDlgItem(progress, IDC_PROGRESS_TEXT));
        s.progressFile = windowText(GetDlgItem(progress, IDC_PROGRESS_FILE));
    }
    s.copyRunning = copyRunning();
    return s;
}

// Runs the uninstaller without /Q to its end (60 s at most) and its temporary
// copy after it; the progress window is sampled at every millisecond's poll.
Session runInteractive(const std::string& exe, const Responder& respond) {
    Session session;
    PROCESS_INFORMATION pi;
    if (!startProcess("\"" + exe + "\"", nullptr, &pi)) return session;
    // Called with the dialogs that stand at the moment. It returns the box it has answered, or
    // null when there was nothing to answer, for instance while only the progress window is up.
    driveProcess(pi.hProcess, pi.dwProcessId, [&](const std::vector<HWND>& dialogs) -> HWND {
        HWND progress = nullptr, box = nullptr;
        // The bar tells the progress window from the rest. Any other dialog counts as the box to
        // answer; if there were two, the later one in the list would be taken.
        for (HWND h : dialogs) (GetDlgItem(h, IDC_PROGRESS_BAR) ? progress : box) = h;
        if (progress) {
            session.progressSeen = true;
            std::string caption = serverText(progress), text = serverText(GetDlgItem(progress, IDC_PROGRESS_TEXT));
            // A sample that yields no text is dropped, so it neither wipes a caption read earlier
            // nor enters the list of texts as an empty step.
            if (!caption.empty()) session.progressCaption = caption;
            // Only neighbouring repeats are folded. A text that came back after a different one
            // would be stored a second time, and expectProgressInOrder would then see the step
            // backwards.
            if (!text.empty() && (session.progressTexts.empty() || session.progressTexts.back() != text))
                session.progressTexts.push_back(text);
        }
        if (!box) return nullptr;
        // Stored before the answer is worked out, so the responder gets the stored record and its
        // index counting from 0, and the window stays on record even if the click fails.
        session.shown.push_back(readShown(box, progress));
        int id = respond(session.shown.back(), session.shown.size() - 1);
        // Closing needs a path of its own because IDCANCEL stands here for the title bar and not
        // for a button. A button that is missing fails the test without ending the run, so the
        // remaining windows are still recorded.
        if (id == IDCANCEL) closeWindow(box);
        else if (!click(box, id)) ADD_FAILURE() << "no button " << id << " in \"" << session.shown.back().text << "\"";
        return box;
    }, 60000, 1);
    session.exitCode = endProcess(pi, "the uninstaller");
    // The temporary copy removes the uninstaller's own file after this process has ended. Without
    // this wait a snapshot taken right after the run could still find that file.
    waitForFinisher();
    return session;
}

// Answers the first question (remove the product?) with Yes, then `answers`
// in turn, and OK to message boxes.
Responder answering(std::vector<int> answers) {
    // The position in `answers` lives in the closure and moves on only for questions after the
    // first; message boxes use up nothing. With {IDNO, IDYES} the windows get Yes, No, Yes and
    // finally OK. Once the list is used up a question gets No, so an unexpected one cannot remove
    // more and shows up in the window count. Make a new responder for each run, as the position is
    // not reset.
    return [answers, next = size_t(0)](const Shown& s, size_t index) mutable -> int {
        if (!s.question) return IDOK;
        if (index == 0) return IDYES;
        return next < answers.size() ? answers[next++] : IDNO;
    };
}

// Copied from TEXTS during static initialisation, which follows the order of definition within a
// source file, so these two lists have to stay below TEXTS.
const std::vector<std::string> TWO_BUTTONS = {TEXTS[LOG_TEXT_YES], TEXTS[LOG_TEXT_NO]};
const std::vector<std::string> FOUR_BUTTONS = {TEXTS[LOG_TEXT_YES], TEXTS[LOG_TEXT_YES_TO_ALL], TEXTS[LOG_TEXT_NO],
                                               TEXTS[LOG_TEXT_NO_TO_ALL]};

// The whole run on one line, for failure messages and for the output of each case.
std::string seen(const Session& s) {
    std::string out = "exit " + std::to_string(s.exitCode) + "; windows:";
    for (const Shown& w : s.shown) out += " [" + w.caption + ": " + w.text + "]";
    out += "; progress:";
    for (const std::string& t : s.progressTexts) out += " [" + t + "]";
    return out;
}

// Whatever was sampled of the progress window: its caption and progress
// texts only, in the order of the removal's steps.
void expectProgressInOrder(const Session& s) {
    // A quick removal may end before any sample caught the window or its caption. That is no
    // failure, so only what was really seen is checked.
    if (s.progressSeen && !s.progressCaption.empty()) EXPECT_EQ(TEXTS[LOG_TEXT_CAPTION], s.progressCaption);
    // One below every valid index, so the first text always passes the comparison.
    int last = -1;
    for (const std::string& text : s.progressTexts) {
        // The search begins at the first progress text, so a caption or question showing up in the
        // progress window counts as foreign. Found texts must have strictly rising indexes, but
        // gaps are allowed: "Deleting files" (11) followed by "Deleting registry entries" (13)
        // passes, the reverse does not.
        auto at = std::find(TEXTS.begin() + LOG_TEXT_PROGRESS_FILES, TEXTS.end(), text);
        ASSERT_NE(TEXTS.end(), at) << "not a progress text: " << text;
        int index = int(at - TEXTS.begin());
        EXPECT_GT(index, last) << seen(s);
        last = index;
    }
}

// The first question and the final note, as every completed removal shows them.
void expectAskedAndRemoved(const Session& s) {
    // Guards front() and back() and makes sure they are two different windows. A failed ASSERT
    // leaves only this helper, not the test that called it, so callers check the count again
    // before they index `shown`.
    ASSERT_GE(s.shown.size(), 2u) << seen(s);
    const Shown& first = s.shown.front();
    EXPECT_TRUE(first.question);
    EXPECT_EQ(TEXTS[LOG_TEXT_CAPTION], first.caption);
    EXPECT_EQ(TEXTS[LOG_TEXT_QUESTION], first.text);
    EXPECT_EQ(TWO_BUTTONS, first.buttons);
    EXPECT_FALSE(first.progressOpen) << "nothing is under way before the answer";
    const Shown& last = s.shown.back();
    EXPECT_FALSE(last.question);
    EXPECT_EQ(TEXTS[LOG_TEXT_CAPTION], last.caption);
    EXPECT_EQ(TEXTS[LOG_TEXT_RESULT], last.text);
    // The copy that removes the uninstaller's file waits for this process to
    // end, however long the note stays open.
    EXPECT_FALSE(last.copyRunning) << "the temporary copy was started while the note was still open";
    expectProgressInOrder(s);
}

// Adds nothing to Uninstall but a suite name of its own, by which these tests can be selected.
class InteractiveUninstall : public Uninstall {};

// Installs the same product before each answer. Refusing, by No or by closing the window, must end
// with exit code 1 and leave everything in place. Yes comes last on purpose: its removal also
// clears what the refused runs left, so the final comparison with `before` can come out empty.
TEST_F(InteractiveUninstall, TheFirstQuestionDecidesEverything) {
    struct Case { const char* name; int answer; int exitCode; };
    const Case cases[] = {
        {"No", IDNO, 1},
        {"closed", IDCANCEL, 1},
        {"Yes", IDYES, 0},
    };
    Product p("Pavo GUI");
    std::string desktop = specialFolder(CSIDL_DESKTOPDIRECTORY), programs = specialFolder(CSIDL_PROGRAMS);
    for (const Case& c : cases) {
        writeText(p.folder + "\\app.exe", "program");
        writeText(p.folder + "\\docs\\readme.txt", "read me");
        writeText(desktop + "\\Pavo GUI.lnk", "link");
        writeText(programs + "\\Pavo GUI\\App.lnk", "link");
        setText(HKEY_CURRENT_USER, "Software\\Pavo GUI", "InstallDir", p.folder);
        // A folder starting with "." is relative to the product's folder, while the desktop link
        // is recorded under its full path. The link in the programs folder goes into a shortcut
        // section instead, so the removal has to handle both kinds of record.
        Bytes s = filesSection({{".", "app.exe"}, {".\\docs", "readme.txt"}, {desktop, "Pavo GUI.lnk"}});
        appendBytes(s, shortcutSection({{0, programs + "\\Pavo GUI", "App.lnk"}}));
        appendBytes(s, registryFor(p));
        appendBytes(s, deleteKey(HKCU, "Software\\Pavo GUI"));
        std::string uninstaller = writeUninstaller(p.folder, {s}, TEXTS);
        enterInSoftwareList(p, uninstaller);
        // Taken after the uninstaller and its entry in the software list were written, so a
        // refused run must leave these two untouched as well.
        Snapshot installed = snapshot();

        Session session = runInteractive(uninstaller, [&](const Shown& w, size_t) { return w.question ? c.answer : IDOK; });
        EXPECT_EQ(c.exitCode, session.exitCode) << c.name;
        ASSERT_FALSE(session.shown.empty()) << c.name;
        if (c.answer == IDYES) {
            expectAskedAndRemoved(session);
            EXPECT_EQ(2u, session.shown.size()) << seen(session);
            EXPECT_EQ("", difference(before, snapshot()));
        } else {
            // A refusal ends without a closing note: the question is the only window.
            EXPECT_EQ(1u, session.shown.size()) << c.name << ": " << seen(session);
            EXPECT_EQ(TEXTS[LOG_TEXT_QUESTION], session.shown[0].text) << c.name;
            EXPECT_EQ(TWO_BUTTONS, session.shown[0].buttons) << c.name;
            EXPECT_FALSE(session.progressSeen) << c.name;
            EXPECT_EQ("", difference(installed, snapshot())) << c.name;
        }
        std::printf("%s: %s\n", c.name, seen(session).c_str());
    }
}

// Each case sets the counts to 1, 1 and 2. The removal lowers each by one, so the first two files
// reach 0 and are asked about, while the third drops to 1 and must stay without a question. An
// answer "to all" settles the second file too, which leaves one question instead of two. Closing
// the window keeps the current file only; the next one is still asked about.
TEST_F(InteractiveUninstall, ASharedFileNoLongerCountedIsAskedAbout) {
    struct Case { const char* name; std::vector<int> answers; size_t questions; bool firstGoes, secondGoes; };
    const Case cases[] = {
        {"Yes, Yes", {IDYES, IDYES}, 2, true, true},
        {"No, No", {IDNO, IDNO}, 2, false, false},
        {"No, Yes", {IDNO, IDYES}, 2, false, true},
        {"Yes to all", {IDC_YES_TO_ALL}, 1, true, true},
        {"No to all", {IDC_NO_TO_ALL}, 1, false, false},
        {"closed, Yes", {IDCANCEL, IDYES}, 2, false, true},
    };
    Product p("Pavo GUI Shared");
    std::string system = specialFolder(CSIDL_SYSTEM);
    const std::string first = system + "\\pavo_gui_one.dll", second = system + "\\pavo_gui_two.dll",
                      stillUsed = system + "\\pavo_gui_used.dll";
    for (const Case& c : cases) {
        writeText(p.folder + "\\app.exe", "program");
        writeText(first, "one");
        writeText(second, "two");
        writeText(stillUsed, "used");
        setCount(first, 1);
        setCount(second, 1);
        setCount(stillUsed, 2);
        // The file still in use is recorded between the other two, so the removal passes it after
        // "Yes to all" has been given, and that answer must not take it along.
        Bytes s = filesSection({{".", "app.exe"},
                                {system, "pavo_gui_one.dll", LOG_FILE_SHARED},
                                {system, "pavo_gui_used.dll", LOG_FILE_SHARED},
                                {system, "pavo_gui_two.dll", LOG_FILE_SHARED}});
        appendBytes(s, registryFor(p));
        std::string uninstaller = writeUninstaller(p.folder, {s}, TEXTS);
        enterInSoftwareList(p, uninstaller);

        Session session = runInteractive(uninstaller, answering(c.answers));
        std::printf("%s: %s\n", c.name, seen(session).c_str());
        EXPECT_EQ(0, session.exitCode) << c.name << ": a file the user keeps is no failure";
        expectAskedAndRemoved(session);
        // The two extra windows are the opening question and the closing note: two questions about
        // files make four windows, one makes three. The loop below relies on this count when it
        // reads entry 1 + q.
        ASSERT_EQ(c.questions + 2, session.shown.size()) << c.name << ": " << seen(session);
        for (size_t q = 0; q < c.questions; ++q) {
            const Shown& w = session.shown[1 + q];
            const std::string& path = q == 0 ? first : second;
            EXPECT_TRUE(w.question) << c.name;
            EXPECT_EQ(TEXTS[LOG_TEXT_CAPTION], w.caption) << c.name;
            EXPECT_EQ(withPath(TEXTS[LOG_TEXT_SHARED_UNUSED], path), w.text) << c.name;
            EXPECT_EQ(FOUR_BUTTONS, w.buttons) << c.name;
            // The removal stands still behind the question, on this very file.
            EXPECT_TRUE(w.progressOpen) << c.name;
            EXPECT_EQ(TEXTS[LOG_TEXT_CAPTION], w.progressCaption) << c.name;
            EXPECT_EQ(TEXTS[LOG_TEXT_PROGRESS_FILES], w.progressText) << c.name;
            EXPECT_EQ(path, w.progressFile) << c.name;
        }
        EXPECT_EQ(!c.firstGoes, fileExists(first)) << c.name;
        EXPECT_EQ(!c.secondGoes, fileExists(second)) << c.name;
        EXPECT_TRUE(fileExists(stillUsed)) << c.name;
        // The count falls to 0 whatever the user answers. Keeping a file only keeps the file, not
        // the product's claim on it.
        EXPECT_EQ(0u, sharedCount(first)) << c.name;
        EXPECT_EQ(0u, sharedCount(second)) << c.name;
        EXPECT_EQ(1u, sharedCount(stillUsed)) << c.name;
        EXPECT_FALSE(fileExists(p.folder)) << c.name;
        // Files the user kept, and the count still left for the used one, would otherwise run into
        // the next case and into the comparison with `before` at the end. Deleting a file that is
        // already gone merely fails, which does no harm here.
        for (const std::string& f : {first, second, stillUsed}) DeleteFileA(f.c_str());
        deleteValue(HKEY_LOCAL_MACHINE, SHARED_DLLS, stillUsed);
    }
    EXPECT_EQ("", difference(before, snapshot()));
}

// No leaves the file and its folders behind, and Yes then runs over the same paths. Because Yes is
// last, its empty difference from `before` covers the leftovers of the first case too.
TEST_F(InteractiveUninstall, AWriteProtectedFileIsAskedAbout) {
    struct Case { const char* name; int answer; bool goes; };
    const Case cases[] = {{"No", IDNO, false}, {"Yes", IDYES, true}};
    // The '&' becomes part of the path the question shows, where a static control without
    // SS_NOPREFIX would take it for an accelerator mark.
    Product p("Pavo GUI & Locked");
    const std::string locked = p.folder + "\\data\\locked.txt";
    for (const Case& c : cases) {
        writeText(p.folder + "\\app.exe", "program");
        writeText(locked, "read-only");
        SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_READONLY);
        Bytes s = filesSection({{".", "app.exe"}, {".\\data", "locked.txt"}});
        appendBytes(s, registryFor(p));
        std::string uninstaller = writeUninstaller(p.folder, {s}, TEXTS);
        enterInSoftwareList(p, uninstaller);

        Session session = runInteractive(uninstaller, answering({c.answer}));
        std::printf("%s: %s\n", c.name, seen(session).c_str());
        EXPECT_EQ(0, session.exitCode) << c.name;
        expectAskedAndRemoved(session);
        ASSERT_EQ(3u, session.shown.size()) << c.name << ": " << seen(session);
        const Shown& w = session.shown[1];
        EXPECT_EQ(TEXTS[LOG_TEXT_CAPTION], w.caption) << c.name;
        EXPECT_EQ(withPath(TEXTS[LOG_TEXT_WRITE_PROTECTED], locked), w.text) << c.name;
        EXPECT_TRUE(w.literal) << c.name << ": the '&' of the path would vanish";
        EXPECT_EQ(FOUR_BUTTONS, w.buttons) << c.name;
        EXPECT_EQ(locked, w.progressFile) << c.name;
        // Refusing one file must not stop the rest: the program and the uninstaller itself go in
        // both cases.
        EXPECT_FALSE(fileExists(p.folder + "\\app.exe")) << c.name;
        EXPECT_FALSE(fileExists(uninstaller)) << c.name;
        if (c.goes) {
            EXPECT_EQ("", difference(before, snapshot())) << c.name;
        } else {
            // The file stays as it was, and so do the folders that hold it.
            EXPECT_EQ("+ dir  " + p.folder + "\n+ dir  " + p.folder + "\\data\n+ file " + locked + "\n",
                      difference(before, snapshot()))
                << c.name;
            EXPECT_TRUE(GetFileAttributesA(locked.c_str()) & FILE_ATTRIBUTE_READONLY) << c.name;
        }
    }
}

// The log is appended to the executable, so every kind of damage here is done behind the end of
// the image and the program itself still runs. Whichever way the log is damaged, the run must show
// one message, end with 2 and change nothing. Exit code 2 keeps this apart from a refusal, which
// gives 1.
TEST_F(InteractiveUninstall, ADamagedLogShowsTheInvalidLogTextAndRemovesNothing) {
    struct Case { const char* name; void (*apply)(Bytes& file, size_t imageEnd); bool textsReadable; };
    const Case cases[] = {
        {"truncated", [](Bytes& f, size_t) { f.resize(f.size() - 5); }, true},
        {"hostile record", [](Bytes& f, size_t) { appendInstallation(f, filesSection({{".\\..", "Common Files"}})); }, true},
        {"texts cut", [](Bytes& f, size_t end) { f.resize(end + 40); }, false},
        {"no log at all", [](Bytes& f, size_t end) { f.resize(end); }, false},
    };
    Product p("Pavo GUI Damaged");
    writeText(p.folder + "\\app.exe", "program");
    writeText(p.folder + "\\sub\\data.txt", "data");
    Bytes s = filesSection({{".", "app.exe"}, {".\\sub", "data.txt"}});
    appendBytes(s, registryFor(p));
    std::string uninstaller = writeUninstaller(p.folder, {s}, TEXTS);
    enterInSoftwareList(p, uninstaller);
    const Bytes good = readFile(uninstaller);
    // The log starts at this offset. Cutting the file here leaves the bare program, and cutting it
    // 40 bytes later leaves too little for the texts to be read, which is when the fallback
    // wording is due.
    const size_t imageEnd = peImageEnd(good.data(), good.size());
    ASSERT_GT(imageEnd, 0u);
    for (const Case& c : cases) {
        // Each case starts from the intact file, so the damages do not add up.
        Bytes damaged = good;
        c.apply(damaged, imageEnd);
        writeFile(uninstaller, damaged);
        // Taken after the damaged file was written, so the comparison shows only what the
        // uninstaller itself changed.
        Snapshot written = snapshot();

        Session session = runInteractive(uninstaller, [](const Shown&, size_t) { return IDOK; });
        std::printf("%s: %s\n", c.name, seen(session).c_str());
        EXPECT_EQ(2, session.exitCode) << c.name;
        ASSERT_EQ(1u, session.shown.size()) << c.name << ": " << seen(session);
        EXPECT_FALSE(session.shown[0].question) << c.name;
        EXPECT_EQ(c.textsReadable ? TEXTS[LOG_TEXT_CAPTION] : FALLBACK_CAPTION, session.shown[0].caption) << c.name;
        EXPECT_EQ(c.textsReadable ? TEXTS[LOG_TEXT_INVALID_LOG] : FALLBACK_INVALID_LOG, session.shown[0].text) << c.name;
        EXPECT_FALSE(session.progressSeen) << c.name;
        EXPECT_EQ("", difference(written, snapshot())) << c.name;
    }
}

// The example product installed by the real runtime speaks the texts of the
// tool's catalogue: the dialogs show what its log holds.
TEST_F(InteractiveUninstall, TheExampleProductShowsTheTextsItsLogCarries) {
    std::string setup = testDrive() + "\\example_setup.exe";
    if (!fileExists(setup)) GTEST_SKIP() << "no example installer was built";
    ASSERT_EQ(0, run(setup, ""));
    std::string uninstaller = specialFolder(CSIDL_PROGRAM_FILES) + "\\Pavo Example\\Uninstal.exe";
    Bytes file = readFile(uninstaller);
    size_t start = peImageEnd(file.data(), file.size());
    UninstallLog log;
    ASSERT_GT(start, 0u);
    // The expected texts are read from the installed uninstaller's own log and not from TEXTS, so
    // this test holds for whatever wording the example was built with.
    ASSERT_EQ(LOG_OK, readUninstallLog(file.data() + start, file.size() - start, &log));
    // Builds the string from the stored length and does not count on a terminating null.
    auto text = [&](int i) { return std::string(log.texts[i].at, log.texts[i].length); };

    Session session = runInteractive(uninstaller, [](const Shown& w, size_t) { return w.question ? IDYES : IDOK; });
    std::printf("%s\n", seen(session).c_str());
    EXPECT_EQ(0, session.exitCode);
    ASSERT_EQ(2u, session.shown.size()) << seen(session);
    EXPECT_EQ(text(LOG_TEXT_CAPTION), session.shown[0].caption);
    EXPECT_EQ(text(LOG_TEXT_QUESTION), session.shown[0].text);
    // The outer parentheses keep the macro from splitting the braced list at its comma.
    EXPECT_EQ((std::vector<std::string>{text(LOG_TEXT_YES), text(LOG_TEXT_NO)}), session.shown[0].buttons);
    EXPECT_EQ(text(LOG_TEXT_CAPTION), session.shown[1].caption);
    EXPECT_EQ(text(LOG_TEXT_RESULT), session.shown[1].text);
    EXPECT_EQ("", difference(before, snapshot()));
}

}  // namespace
