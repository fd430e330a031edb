// inspect's text form: the JSON indented, small objects and arrays of
// scalars on one line each.
#include <algorithm>
#include <ostream>

#include "tool/inspect/commands.h"
#include "tool/platform/errors.h"
#include "tool/inspect/inspect_parts.h"

namespace {

// Only line breaks are escaped in a string, to keep it on one line; quotes and backslashes stay as
// they are, so this text is for reading, not for parsing back. Numbers, booleans and null print as
// in JSON.
std::string scalar(const json& v) {
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        std::string e;
        for (char c : s) e += c == '\n' ? std::string("\\n") : std::string(1, c);
        return "\"" + e + "\"";
    }
    return v.dump();
}

// True for an empty array too, which therefore prints as [] on its key's line.
bool allScalars(const json& v) {
    return std::all_of(v.begin(), v.end(), [](const json& e) { return !e.is_structured(); });
}

// A small object of scalars (a record, a control) reads best on one line.
bool fitsOneLine(const json& v) {
    // Allows up to eight members, each a scalar or an array of at most four scalars. An array of
    // five sends the whole object to the indented form.
    return v.is_object() && v.size() <= 8 && std::all_of(v.begin(), v.end(), [](const json& e) {
        return !e.is_structured() || (e.is_array() && e.size() <= 4 && allScalars(e));
    });
}

void printScalars(const json& array, std::ostream& out) {
    for (size_t i = 0; i < array.size(); ++i) out << (i ? ", " : "") << scalar(array[i]);
}

// Writes members as key, space, value: {"type": "x", "size": 4} becomes type "x", size 4.
void printOneLine(const json& v, std::ostream& out) {
    bool first = true;
    for (auto f = v.begin(); f != v.end(); ++f) {
        out << (first ? "" : ", ") << f.key() << " ";
        if (f.value().is_array()) {
            out << "[";
            printScalars(f.value(), out);
            out << "]";
        } else {
            out << scalar(f.value());
        }
        first = false;
    }
    out << "\n";
}

// Each level indents by two spaces, and array elements get a dash in place of a key. The final
// branch takes what the three line forms refuse and recurses one level deeper.
void printText(const json& j, std::ostream& out, int indent) {
    std::string pad(size_t(indent) * 2, ' ');
    for (auto it = j.begin(); it != j.end(); ++it) {
        const json& v = it.value();
        std::string key = j.is_object() ? it.key() : "-";
        if (fitsOneLine(v)) {
            out << pad << key << (j.is_object() ? ": " : " ");
            printOneLine(v, out);
        } else if (v.is_primitive()) {
            out << pad << key << (j.is_object() ? ": " : " ") << scalar(v) << "\n";
        } else if (v.is_array() && allScalars(v)) {
            out << pad << key << (j.is_object() ? ": [" : " [");
            printScalars(v, out);
            out << "]\n";
        } else {
            out << pad << key << (j.is_object() ? ":" : "") << "\n";
            printText(v, out, indent + 1);
        }
    }
}

}  // namespace

int runInspect(const std::string& installer, bool asJson, std::ostream& out) {
    json j = inspectJson(installer);
    if (asJson) out << j.dump(2) << "\n";
    else printText(j, out, 0);
    return EXIT_OK;
}
