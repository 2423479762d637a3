#pragma once
// A small project of three sheets (a numeric display on the first) that the
// key tests load, save and count in. Plain data, no thread rules.

#include <string>

inline const std::string ThreeSheets = "DWGENERAL\nversion \"V1.6\"\n"
                                       "DWSHEET\nname \"Eins\"\n"
                                       "DWNUMERICDISP\ndenom \"Anzeige\"\nsource \"#3\"\n"
                                       "position x=40 y=40\nsize x=160 y=60\n"
                                       "DWSHEET\nname \"Zwei\"\n"
                                       "DWSHEET\nname \"Drei\"\n";

// How often `what` stands in `text`.
inline int Count(const std::string &text, const std::string &what)
{
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}
