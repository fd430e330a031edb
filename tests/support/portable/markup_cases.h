// Markup texts and what a rich-text control shows of them, shared by the
// parser's native tests and the rich-text tests under Wine. "{b,i:text}" marks
// characters with their format: b, i, u, s, link, a colour, a size in points;
// unmarked text has none. A line break shows as the control holds it, "\r".
#pragma once
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

struct MarkupCase {
    const char* name;
    const char* text;
    const char* shown;
};

inline const MarkupCase markupCases[] = {
    {"bold word", "<b>Welcome</b> to setup", "{b:Welcome} to setup"},
    {"unknown tag is text", "a <x> b", "a <x> b"},
    {"close tag of no open row", "</b>", "</b>"},
    {"upper case", "<B>x</B>", "{b:x}"},
    {"longer name is no tag", "<bold>", "<bold>"},
    {"second open swallowed", "<b>a<b>b</b>c</b>", "{b:ab}c</b>"},
    {"font size", "<fontsize=12>Big</font>", "{12pt:Big}"},
    {"other characters of a size skipped", "<fontsize=1x2>Big</font>", "{12pt:Big}"},
    {"enclosing colour wins", "<red>a<blue>b</blue>c</red>", "{red:abc}"},
    {"unclosed bold ends at the last tag", "<b>Hello <i>World</i>!", "{b:Hello }{b,i:World}!"},
    {"unclosed without a later tag", "<b>Hello", "Hello"},
    {"link", "<link=readme.txt>Read me</link>", "{link:Read me}"},
    {"link without target", "<link=>Here</link>", "{link:Here}"},
    {"every effect and colour",
     "<u>u</u><s>s</s><black>k</black><white>w</white><green>g</green><i>i</i>",
     "{u:u}{s:s}{black:k}{white:w}{green:g}{i:i}"},
    {"inner colour applied first", "<blue><red>r</red>b</blue>", "{blue:rb}"},
    {"second size moves no start", "<fontsize=24>a<fontsize=12>b</font>c</font>", "{12pt:ab}c</font>"},
    {"overlong size cut to the largest", "<fontsize=99999999999999>a</font>", "{1638pt:a}"},
    {"nested and unclosed", "<i>open <b>x</b> tail", "{i:open }{b,i:x} tail"},
    {"parameter without its end takes the rest", "shown<link=never closed", "shown"},
    {"size without its end takes the rest", "shown<fontsize=12", "shown"},
    {"tag cut by the end", "a<b", "a<b"},
    {"close tags any case", "<LINK=A>b</Link> <U>c</u>", "{link:b} {u:c}"},
    {"line breaks count once", "<b>one\r\ntwo</b>\r\n<i>three</i>", "{b:one\rtwo}\r{i:three}"},
    {"lone less-than signs", "1 < 2 <<b>x</b>", "1 < 2 <{b:x}"},
};

constexpr uint32_t NO_COLOUR = 0xFFFFFFFF;

// One character's format in the notation above; points 0 is the default size.
inline std::string formatToken(bool bold, bool italic, bool underline, bool strike, bool link, uint32_t colour,
                               int points) {
    std::string token;
    auto add = [&](const std::string& part) { token += (token.empty() ? "" : ",") + part; };
    if (bold) add("b");
    if (italic) add("i");
    if (underline) add("u");
    if (strike) add("s");
    if (link) add("link");
    if (colour != NO_COLOUR) {
        const struct { uint32_t value; const char* name; } names[] = {
            {0x000000, "black"}, {0xFFFFFF, "white"}, {0x0000FF, "red"}, {0x00FF00, "green"}, {0xFF0000, "blue"}};
        std::string name;
        for (const auto& n : names)
            if (n.value == colour) name = n.name;
        if (name.empty()) {
            char hex[16];
            snprintf(hex, sizeof hex, "#%06X", unsigned(colour));
            name = hex;
        }
        add(name);
    }
    if (points) add(std::to_string(points) + "pt");
    return token;
}

// The characters with their tokens, equal neighbours grouped.
inline std::string annotate(const std::string& chars, const std::vector<std::string>& tokens) {
    std::string out;
    for (size_t i = 0; i < chars.size();) {
        size_t j = i;
        while (j < chars.size() && tokens[j] == tokens[i]) ++j;
        std::string part = chars.substr(i, j - i);
        out += tokens[i].empty() ? part : "{" + tokens[i] + ":" + part + "}";
        i = j;
    }
    return out;
}
