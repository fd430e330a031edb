// The LZMA method through the tool: a project built at any thread count is the
// same installer, verify and extract give back every file, a damaged LZMA
// stream is a damaged installer, and the runtime is the one of the method.
#include <gtest/gtest.h>

#include "tool/build/build.h"
#include "tool/inspect/commands.h"
#include "tool/platform/errors.h"
#include "tool/compress/lzma_stream.h"
#include "tool/project/project.h"
#include "tool_test_support.h"

namespace {

// Builds deterministic, compressible data. In every run of 61 bytes the first 40 come from the
// 20-character phrase and the other 21 from the generator. The seed is fixed, so a shorter result
// is a prefix of a longer one: textLike(3000) equals the first 3000 bytes of textLike(3500). The
// solid block test gains from that.
Bytes textLike(size_t n) {
    Bytes out(n);
    uint32_t x = 11;
    for (size_t i = 0; i < n; ++i) {
        // The generator steps for phrase bytes too, so a byte depends on its position alone.
        // Unsigned arithmetic wraps modulo 2^32.
        x = x * 1103515245u + 12345u;
        // The phrase is indexed by i % 20, not by the place within the 61, so its phase shifts: at
        // i = 61 it resumes with its second letter. The shift by 27 leaves 0 to 31 to add to 'a'.
        out[i] = uint8_t(i % 61 < 40 ? "the runtime decodes "[i % 20] : 'a' + (x >> 27));
    }
    return out;
}

// Files of several shapes: text, larger than the input chunks, empty, noise.
fs::path lzmaProject(const fs::path& dir, int solidMib = 0) {
    writeBytes(dir / "src/text.txt", textLike(300000));
    writeBytes(dir / "src/big.txt", textLike(1500000));
    writeBytes(dir / "src/empty.txt", {});
    Bytes noise(70000);
    uint32_t x = 5;
    // The top eight bits of each step give bytes with no repetition to exploit, so this file is
    // expected to be stored and not compressed.
    for (uint8_t& c : noise) c = uint8_t((x = x * 1103515245u + 12345u) >> 24);
    writeBytes(dir / "src/noise.bin", noise);
    writeFile(dir / "p.toml", "[product]\nname = \"P\"\n[compression]\nmethod = \"lzma\"\nsolid_block_mib = " +
                                  std::to_string(solidMib) + "\n[[files]]\nsource = \"src/*\"\n");
    return dir / "p.toml";
}

}  // namespace

TEST(Lzma, BuildsTheSameInstallerAtAnyThreadCountAndItsFilesComeBack) {
    fs::path dir = scratchFolder();
    fs::path project = lzmaProject(dir);
    fs::path runtime = fakeRuntime(dir);
    Bytes first;
    // The first round fills first, and the second, with seven threads, is compared to it byte for
    // byte.
    for (unsigned threads : {1u, 7u}) {
        BuildOptions o;
        o.output = (dir / ("setup" + std::to_string(threads) + ".exe")).string();
        o.runtime = runtime.string();
        o.noUninstaller = true;
        o.threads = threads;
        buildInstaller(readProject(project.string()), o);
        Bytes built = readBytes(o.output);
        if (first.empty()) first = built;
        else EXPECT_EQ(first, built) << "the installer depends on the thread count";
    }
    std::ostringstream out;
    EXPECT_EQ(EXIT_OK, runVerify((dir / "setup1.exe").string(), out)) << out.str();
    // Only setup1.exe is checked and extracted, because the loop has already compared setup7.exe
    // with it. The assertion stops the test here, since the comparisons below need the extracted
    // folder.
    ASSERT_EQ(EXIT_OK, runExtract((dir / "setup1.exe").string(), (dir / "x").string(), 0, out)) << out.str();
    for (const char* name : {"text.txt", "big.txt", "empty.txt", "noise.bin"})
        EXPECT_EQ(readBytes(dir / "src" / name), readBytes(dir / "x" / name)) << name;
    std::ostringstream shown;
    runInspect((dir / "setup1.exe").string(), false, shown);
    EXPECT_NE(std::string::npos, shown.str().find("stream: \"lzma\"")) << shown.str();
    EXPECT_NE(std::string::npos, shown.str().find("stream: \"stored\"")) << "the noise is stored";
}

TEST(Lzma, ADamagedStreamIsADamagedInstaller) {
    fs::path dir = scratchFolder();
    fs::path project = lzmaProject(dir);
    RunResult built = runPavo("build -q --no-uninstaller --runtime " + quoted(fakeRuntime(dir)) + " -o " +
                                  quoted(dir / "setup.exe") + " " + quoted(project), dir);
    ASSERT_EQ(EXIT_OK, built.code) << built.err;
    Bytes good = readBytes(dir / "setup.exe");
    // Each lambda captures nothing and so converts to a plain function pointer. Offsets count from
    // the end, because the streams lie behind the runtime: the first case flips 64 bytes starting
    // 200000 before the end, the second drops the last 100000 bytes.
    struct Damage { const char* name; void (*apply)(Bytes&); };
    // The streams lie in the order of the files' names: big.txt's is first.
    const Damage damages[] = {
        {"bytes of the data changed", [](Bytes& b) { for (size_t i = 0; i < 64; ++i) b[b.size() - 200000 + i] ^= 0x5A; }},
        {"cut inside the data", [](Bytes& b) { b.resize(b.size() - 100000); }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        // Each case damages a fresh copy, so the changes do not add up.
        Bytes bad = good;
        d.apply(bad);
        writeBytes(dir / "bad.exe", bad);
        for (const char* command : {"verify", "extract"}) {
            // A folder left by an earlier extraction must not influence the next exit code.
            fs::remove_all(dir / "x");
            std::string args = std::string(command) + " " + quoted(dir / "bad.exe");
            if (std::string(command) == "extract") args += " " + quoted(dir / "x");
            RunResult r = runPavo(args, dir);
            EXPECT_EQ(EXIT_DAMAGED, r.code) << command << ": " << r.err;
        }
    }
}

// Solid blocks: the small files in one block, each file still checked on its
// own. A flipped byte in the block is a damaged file, named.
TEST(Lzma, SolidBlocksComeBackFileByFileAndDamageNamesTheFile) {
    fs::path dir = scratchFolder();
    // Sizes run from 3000 to 22500 bytes, 510000 in all. With 70000 of noise and 300000 of
    // text.txt that is 880000, which fits one block of 1048576, while big.txt with its 1500000
    // does not.
    for (int i = 0; i < 40; ++i) writeBytes(dir / "src" / ("small" + std::to_string(i) + ".txt"), textLike(3000 + 500 * size_t(i)));
    fs::path runtime = fakeRuntime(dir);
    uint64_t sizes[2];
    for (int solid : {0, 1}) {
        fs::path project = lzmaProject(dir, solid);
        BuildOptions o;
        o.output = (dir / ("setup" + std::to_string(solid) + ".exe")).string();
        o.runtime = runtime.string();
        o.noUninstaller = true;
        // The index is the solid setting itself: sizes[0] is the build without blocks, sizes[1]
        // the one with blocks of 1 MiB.
        sizes[solid] = buildInstaller(readProject(project.string()), o).bytes;
        std::ostringstream out;
        EXPECT_EQ(EXIT_OK, runVerify(o.output, out)) << out.str();
        // Without this the second round could pass on files extracted from the first installer.
        fs::remove_all(dir / "x");
        ASSERT_EQ(EXIT_OK, runExtract(o.output, (dir / "x").string(), 0, out)) << out.str();
        for (const auto& e : fs::directory_iterator(dir / "src"))
            EXPECT_EQ(readBytes(e.path()), readBytes(dir / "x" / e.path().filename())) << e.path();
    }
    // The small files are prefixes of one another, so a shared block can refer back to text it
    // already holds, while separate streams must each encode it again.
    EXPECT_LT(sizes[1], sizes[0]) << "solid is smaller";
    std::ostringstream shown;
    runInspect((dir / "setup1.exe").string(), false, shown);
    EXPECT_NE(std::string::npos, shown.str().find("stream: \"solid lzma\"")) << shown.str();
    EXPECT_NE(std::string::npos, shown.str().find("stream: \"lzma\"")) << "big.txt is larger than a block";
    // The last stream is the block (the noise, the small files and text.txt):
    // bytes flipped near its end.
    Bytes bad = readBytes(dir / "setup1.exe");
    for (size_t i = 0; i < 32; ++i) bad[bad.size() - 3000 + i] ^= 0x5A;
    writeBytes(dir / "bad.exe", bad);
    std::ostringstream out;
    EXPECT_EQ(EXIT_DAMAGED, runVerify((dir / "bad.exe").string(), out));
    // Any text file will do as the one named; noise.bin would not match.
    EXPECT_NE(std::string::npos, out.str().find(".txt")) << out.str();
}

TEST(Lzma, TheDecoderRefusesWhatItWouldNotAllocateOrThatEndsEarly) {
    Bytes plain = textLike(100000);
    // The cases below skip the first byte of this result, because decodeLzmaStream expects its
    // input to begin with the five LZMA property bytes.
    Bytes stream = lzmaStream(plain.data(), plain.size(), 9);
    // The properties are one byte of parameters and a dictionary size of four bytes, low byte
    // first, so FF FF FF FF asks for 4294967295 bytes. The second case loses only its last six
    // bytes and must still fail: output that looks complete is not enough without the end marker.
    struct Case { const char* name; Bytes data; bool ok; } cases[] = {
        {"whole", Bytes(stream.begin() + 1, stream.end()), true},
        {"without its end marker", Bytes(stream.begin() + 1, stream.end() - 6), false},
        {"properties only", Bytes(stream.begin() + 1, stream.begin() + 6), false},
        {"a dictionary of 4 GB", {0x5D, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t at = 0;
        // This reader never reports a failure, so a refusal comes from the decoder. It copies what
        // it is asked for without a check of its own and relies on the decoder staying within the
        // size passed to it.
        auto read = [&](uint8_t* out, size_t n, std::string&) {
            std::copy(c.data.begin() + long(at), c.data.begin() + long(at + n), out);
            at += n;
            return true;
        };
        Bytes back;
        std::string error;
        bool ok = decodeLzmaStream(read, c.data.size(), [&](const uint8_t* p, size_t n) { back.insert(back.end(), p, p + n); },
                                   error);
        EXPECT_EQ(c.ok, ok) << error;
        // The output arrives in pieces and is compared only on success, as a refused stream may
        // already have delivered some.
        if (c.ok) EXPECT_EQ(plain, back);
    }
}

// The runtime decodes every method the package's streams use: its method's
// own (zlib streams of stored blocks need no inflate), else the mixed one.
TEST(Lzma, TheRuntimeIsTheOneOfTheStreamsMethods) {
    // The text stops inside an open string, so each project below starts with the method's name
    // and the closing quote.
    const char* head = "[product]\nname = \"P\"\n[compression]\nmethod = \"";
    // The field before is the answer from the project's settings alone, built the one after the
    // streams exist. They differ in one row: noise asks for zlib but ends up stored, so mixed
    // becomes lzma.
    struct Case { const char* project; const char* before; const char* built; } cases[] = {
        {"zlib\"\n[[files]]\nsource = \"a\"\n", "zlib", "zlib"},
        {"bzip2\"\n[[files]]\nsource = \"a\"\n", "bzip2", "bzip2"},
        {"lzma\"\n[[files]]\nsource = \"a\"\n", "lzma", "lzma"},
        {"zlib\"\n[[files]]\nsource = \"a\"\ncompression = \"bzip2\"\n", "mixed", "mixed"},
        {"lzma\"\n[[files]]\nsource = \"a\"\n[[files]]\nsource = \"b\"\ncompression = \"zlib\"\n", "mixed", "mixed"},
        // A file that does not compress is stored, which every runtime reads.
        {"lzma\"\n[[files]]\nsource = \"a\"\n[[files]]\nsource = \"noise\"\ncompression = \"zlib\"\n", "mixed", "lzma"},
        {"lzma\"\n[[files]]\nsource = \"a\"\n[[files]]\nsource = \"b\"\ncompression = \"bzip2\"\n", "mixed", "mixed"},
        {"bzip2\"\nrecords = \"zlib\"\n[[files]]\nsource = \"a\"\n", "mixed", "mixed"},
        {"bzip2\"\nrecords = \"none\"\n[[files]]\nsource = \"a\"\n", "bzip2", "bzip2"},
    };
    fs::path dir = scratchFolder();
    writeFile(dir / "a", std::string(5000, 'a'));
    writeFile(dir / "b", std::string(5000, 'b'));
    Bytes noise(5000);
    uint32_t x = 12345;
    for (uint8_t& b : noise) b = uint8_t((x = x * 1103515245u + 12345u) >> 24);
    writeBytes(dir / "noise", noise);
    fs::create_directories(dir / "tool");
    // The four programs have the same content, so only the file name can show which one was
    // chosen.
    for (const char* m : {"zlib", "bzip2", "lzma", "mixed"})
        writeBytes(dir / "tool" / ("setup_" + std::string(m) + ".exe"), fakeProgram("Pavo.Setup"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.project);
        writeFile(dir / "p.toml", head + std::string(c.project));
        Project p = readProject((dir / "p.toml").string());
        EXPECT_EQ(c.before, projectRuntimeMethod(p));
        BuildOptions o;
        o.output = (dir / "setup.exe").string();
        // No runtime is set in the options, so the build has to pick one from this folder.
        o.toolDirectory = (dir / "tool").string();
        o.noUninstaller = true;
        BuildResult r = buildInstaller(p, o);
        EXPECT_EQ(std::string("setup_") + c.built + ".exe", fs::u8path(r.runtime).filename().string());
    }
}
