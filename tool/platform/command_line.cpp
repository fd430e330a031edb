// Command lines split into words as a shell would, and nothing expanded.
#include "tool/platform/run_program.h"

// Goes through the text once, gathering characters into a word that unquoted white space ends.
// Single quotes keep everything literal, while double quotes let a backslash escape only a quote
// or a backslash. On an unclosed quote it fails, with the words finished so far left in `words`.
bool splitCommandLine(const std::string& text, std::vector<std::string>& words, std::string& why) {
    words.clear();
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
            else if (c == '\\' && quote == '"' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\'))
                word += text[++i];
            else word += c;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
            continue;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '\\' && i + 1 < text.size()) {
            word += text[++i];
        } else {
            word += c;
        }
        // Set by an opening quote too, so `a "" b` gives three words, the middle one empty.
        inWord = true;
    }
    if (quote) {
        why = std::string("the command has an unclosed ") + quote;
        return false;
    }
    if (inWord) words.push_back(word);
    return true;
}
