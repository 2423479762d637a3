/*
 * Checks the 1-based string scanning helpers from core/uStrScan.h. Searches return the position of
 * a match, or 0 when there is none. Skips return the first position outside a set. Copies take
 * inclusive from-to ranges clipped to the string, and matches compare at one given position. The
 * cases pin down the edges: empty pattern or text, a start of 0 or past the end, and matches that
 * would end beyond a to bound.
 */
#include <gtest/gtest.h>

#include "core/uStrScan.h"

namespace
{

TEST(StrScan, PosFromTo)
{
    //                 123456789
    const char *s = "#5F12;#6S";
    EXPECT_EQ(PosFrom("#", s, 1), 1);
    // Starting at 2 passes over the '#' at 1, so the next one, at 7, is found.
    EXPECT_EQ(PosFrom("#", s, 2), 7);
    EXPECT_EQ(PosFrom("#", s, 8), 0);
    // ";#" starts at 6 and ends at 7, so a to of 7 still admits it.
    EXPECT_EQ(PosFromTo(";#", s, 1, 7), 6);
    EXPECT_EQ(PosFromTo(";#", s, 1, 6), 0); // would end after to
    // A to far beyond the 9 characters is clipped to the length.
    EXPECT_EQ(PosFromTo("S", s, 1, 100), 9);
    // A start of 0 is taken as 1 here, unlike MatchAt below.
    EXPECT_EQ(PosFrom("S", s, 0), 9);
    // An empty pattern finds nothing, instead of matching at the start.
    EXPECT_EQ(PosFrom("", s, 1), 0);
    EXPECT_EQ(PosFrom("x", "", 1), 0);
    EXPECT_EQ(PosFrom("abc", "ab", 1), 0);
}

// In "  12,5;x" the comma sits at 5 and the semicolon at 7, so a to of 6 stops the search before
// the semicolon.
TEST(StrScan, SetsAndSkips)
{
    const char *s = "  12,5;x";
    EXPECT_EQ(PosSet(s, ",."), 5);
    EXPECT_EQ(PosSetFrom(s, ";", 6), 7);
    EXPECT_EQ(PosSetFromTo(s, ";", 1, 6), 0);
    EXPECT_EQ(PosSet(s, "Q"), 0);
    EXPECT_EQ(PosSet("", ","), 0);

    EXPECT_EQ(SkipSetFrom(s, " ", 1), 3);
    // Spaces and digits cover positions 1 to 4, so the skip stops at the comma at 5.
    EXPECT_EQ(SkipSetFrom(s, " 0123456789", 1), 5);
    EXPECT_EQ(SkipSetFromTo(s, " 12", 1, 4), 0); // all in the set
    // When every character is in the set, SkipSet answers 0, whereas SkipBlanksFrom answers length
    // + 1.
    EXPECT_EQ(SkipSetFrom("   ", " ", 1), 0);
}

// Tab counts as a blank. Backward skips scan from the end of the range down to from and answer the
// last non-blank, or from - 1 when all are blank.
TEST(StrScan, Blanks)
{
    //               1234567
    const char *s = " \t ab \t";
    EXPECT_EQ(SkipBlanksFrom(s, 1), 4);
    EXPECT_EQ(SkipBlanksFrom(s, 6), 8); // rest blank: length + 1
    // Positions 1 to 3 are all blank, so the answer is to + 1 = 4.
    EXPECT_EQ(SkipBlanksFromTo(s, 1, 3), 4);
    EXPECT_EQ(SkipBlanksFrom("", 1), 1);
    // From the end back to 1, the last non-blank is the 'b' at 5.
    EXPECT_EQ(SkipBlanksBackFrom(s, 1), 5);
    EXPECT_EQ(SkipBlanksBackFromTo(s, 1, 4), 4);
    EXPECT_EQ(SkipBlanksBackFromTo(s, 1, 3), 0); // none: from - 1
    // Positions 6 and 7 are both blank, so the answer is from - 1 = 5.
    EXPECT_EQ(SkipBlanksBackFromTo(s, 6, 7), 5);
    EXPECT_EQ(SkipBlanksBackFrom("", 1), 0);
}

// Ranges are inclusive. A reversed range gives an empty string, a from of 0 acts as 1, and a to
// past the end is clipped.
TEST(StrScan, Copies)
{
    EXPECT_EQ(CopyFromTo("abcdef", 2, 4), "bcd");
    EXPECT_EQ(CopyFromTo("abcdef", 4, 2), "");
    EXPECT_EQ(CopyFromTo("abcdef", 0, 2), "ab");
    EXPECT_EQ(CopyFromTo("abcdef", 5, 99), "ef");
    EXPECT_EQ(CopyFrom("abcdef", 3), "cdef");
    EXPECT_EQ(CopyFrom("abcdef", 7), "");
    EXPECT_EQ(CopyFrom("", 1), "");

    const std::string s255(255, 'x');
    // The short copies allow at most 255 characters.
    EXPECT_EQ(ShortCopyFromTo(s255, 1, 255), s255);
    // The bound is checked on the requested span: 1..256 is refused even though only 255
    // characters exist.
    EXPECT_EQ(ShortCopyFromTo(s255, 1, 256), "");
    EXPECT_EQ(ShortCopyFrom("abcdef", 4), "def");
    // The tail from 1 is 300 characters long, which is over the bound, so the result is empty.
    EXPECT_EQ(ShortCopyFrom(std::string(300, 'y'), 1), "");
}

TEST(StrScan, Matches)
{
    const char *s = "#12F3,5;";
    EXPECT_TRUE(MatchAt(s, "#12", 1));
    EXPECT_TRUE(MatchAt(s, "F3", 4));
    EXPECT_FALSE(MatchAt(s, "F3", 3));
    EXPECT_TRUE(MatchAt(s, ";", 8));
    EXPECT_FALSE(MatchAt(s, ";x", 8)); // runs past the end
    // Position 0 never matches, although PosFrom treats 0 as 1.
    EXPECT_FALSE(MatchAt(s, "#", 0));
    EXPECT_TRUE(MatchAtTo(s, "F3", 4, 5));
    // "F3" at 4 ends at 5, which is past a to of 4.
    EXPECT_FALSE(MatchAtTo(s, "F3", 4, 4));

    EXPECT_TRUE(StartsWith("DWSHEET name", "DWSHEET"));
    EXPECT_FALSE(StartsWith("DWSHEE", "DWSHEET"));
    // StartsWith compares case-sensitively, and an empty prefix always matches.
    EXPECT_FALSE(StartsWith("dwsheet", "DWSHEET"));
    EXPECT_TRUE(StartsWith("abc", ""));

    EXPECT_TRUE(MatchAtIgnoreCase("x SIN(1)", "sin", 3));
    EXPECT_TRUE(MatchAtIgnoreCase("x sIn(1)", "sin", 3));
    EXPECT_FALSE(MatchAtIgnoreCase("x sin(1)", "SIN", 3)); // pattern taken as given
    // The text ends after "si", so the match would run past the end.
    EXPECT_FALSE(MatchAtIgnoreCase("x si", "sin", 3));
    EXPECT_FALSE(MatchAtIgnoreCase("\xC3\x84", "\xC3\xA4", 1)); // ASCII letters only
}

} // namespace
