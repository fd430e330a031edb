// Package texts with placeholders are filled in without a format string.
#include <gtest/gtest.h>
#include <string>

#include "runtime/base/bounded_text.h"

namespace {

// Runs one substitution in a buffer one byte longer than the capacity passed on. That last byte is
// a 'Z' guard, so a write past the capacity shows up even when the text itself looks right.
// Returning through c_str() ends the string at the first zero byte, which drops the unused 'Z'
// filling.
std::string fill(const char* text, const char* placeholder, const char* value, size_t capacity = 1024) {
    std::string out(capacity + 1, 'Z');
    substitutePlaceholder(&out[0], capacity, text, placeholder, value);
    EXPECT_EQ(out[capacity], 'Z');
    return out.c_str();
}

TEST(Placeholders, FirstOneFilledEverythingElseLiteral) {
    // Only the first match of the given placeholder is filled, and "%%" becomes one percent sign.
    // In "%%%s%%" the first pair gives "%", the next two characters are the placeholder and give
    // "F", and the last pair gives "%", so the result is "%F%".
    struct Case { const char* text; const char* placeholder; const char* value; const char* expected; } cases[] = {
        {"Cannot create the following file:\n%s", "%s", "C:\\TEMP\\A.DLL",
         "Cannot create the following file:\nC:\\TEMP\\A.DLL"},
        {"Please insert disk number %d.", "%s", "X", "Please insert disk number %d."},
        {"Please insert disk number %d.", "%d", "2", "Please insert disk number 2."},
        {"%s%s%n%x", "%s", "F", "F%s%n%x"},
        {"%%s and %p", "%s", "F", "%s and %p"},
        {"100%% Tool: %s", "%s", "F", "100% Tool: F"},
        {"%%%s%%", "%s", "F", "%F%"},
        {"50%", "%s", "F", "50%"},
        {"", "%s", "F", ""},
        {"no placeholder", "%d", "7", "no placeholder"},
    };
    for (const Case& c : cases) EXPECT_EQ(fill(c.text, c.placeholder, c.value), c.expected) << c.text;
}

TEST(Placeholders, CutToCapacity) {
    // The capacity counts the terminator: 8 leaves seven characters, "abc " and three digits of
    // the value.
    EXPECT_EQ(fill("abc %s def", "%s", "0123456789", 8), "abc 012");
    EXPECT_EQ(fill("abcdefghij", "%s", "", 4), "abc");
    EXPECT_EQ(fill("x", "%s", "", 1), "");
    std::string longName(5000, 'n');
    EXPECT_EQ(fill("%s", "%s", longName.c_str()).size(), 1023u);
}

// A cut never leaves half a UTF-8 character: a Japanese name cut at a
// byte inside a character ends before it.
TEST(Placeholders, CutsKeepUtf8CharactersWhole) {
    // Two letters and two characters of three bytes each make 8 bytes, so the whole name needs a
    // capacity of 9. With 8, seven bytes would fit, but the last two belong to the second
    // character, which is dropped whole.
    const char* name = "ab\xE6\x97\xA5\xE6\x9C\xAC";   // ab日本
    struct Case { size_t capacity; const char* expected; } cases[] = {
        {3, "ab"}, {4, "ab"}, {5, "ab"}, {6, "ab\xE6\x97\xA5"}, {8, "ab\xE6\x97\xA5"}, {9, name},
    };
    for (const Case& c : cases) {
        char out[16];
        copyTruncated(out, c.capacity, name);
        EXPECT_STREQ(out, c.expected) << c.capacity;
        EXPECT_EQ(fill("%s", "%s", name, c.capacity), c.expected) << c.capacity;
    }
    // Emoji (four bytes), and a code-page text whose high bytes are no sequence.
    char out[8];
    // Three bytes fit beside the terminator, which would take "a" and half of the emoji, so only
    // "a" is left.
    copyTruncated(out, 4, "a\xF0\x9F\x98\x80");
    EXPECT_STREQ(out, "a");
    // None of these bytes is a UTF-8 continuation byte, so there is no character to keep whole and
    // the cut falls plainly after three bytes.
    copyTruncated(out, 4, "\xE9\xE8\xE0\xE7");
    EXPECT_STREQ(out, "\xE9\xE8\xE0");
}

TEST(Numbers, Decimal) {
    // The largest value, 4294967295, has ten digits and takes 11 bytes with its terminator.
    char buffer[12];
    for (unsigned v : {0u, 7u, 20240131u, 4294967295u}) {
        formatUnsigned(buffer, v);
        EXPECT_EQ(std::string(buffer), std::to_string(v));
    }
}

}  // namespace
