/*
 * Implements 1-based, range-clipped scanning of string views: substring and character-set
 * searches, forward and backward skipping of sets or blanks, range copies and matches at a
 * position. Each ...From or PosSet variant forwards to its ...FromTo counterpart with to set to
 * the text's length, so each rule lives in one function. Positions become 0-based indices only at
 * the point of access, as p - 1.
 */
#include "core/uStrScan.h"

#include <algorithm>

namespace
{

int Len(std::string_view s)
{
    return static_cast<int>(s.size());
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool InSet(char c, std::string_view set)
{
    return set.find(c) != std::string_view::npos;
}

char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

int PosFromTo(std::string_view sub, std::string_view s, int from, int to)
{
    const int n = Len(sub);
    if (n == 0)
        return 0;
    from = std::max(from, 1);
    // Example: sub "ab" in "xxab" with to 4 gives last 3, so p = 3 matches. With to 3, last is 2
    // and the result is 0. A sub longer than the range makes last fall below from, so the loop
    // never runs.
    const int last = std::min(to, Len(s)) - n + 1; // last start position that fits
    for (int p = from; p <= last; ++p) {
        // Because p <= last, p - 1 + n never exceeds the length, so the comparison always covers
        // all of sub.
        if (s.compare(static_cast<std::size_t>(p - 1), static_cast<std::size_t>(n), sub) == 0)
            return p;
    }
    return 0;
}

int PosFrom(std::string_view sub, std::string_view s, int from)
{
    return PosFromTo(sub, s, from, Len(s));
}

int PosSetFromTo(std::string_view s, std::string_view set, int from, int to)
{
    const int last = std::min(to, Len(s));
    for (int p = std::max(from, 1); p <= last; ++p) {
        if (InSet(s[static_cast<std::size_t>(p - 1)], set))
            return p;
    }
    return 0;
}

int PosSetFrom(std::string_view s, std::string_view set, int from)
{
    return PosSetFromTo(s, set, from, Len(s));
}

int PosSet(std::string_view s, std::string_view set)
{
    return PosSetFromTo(s, set, 1, Len(s));
}

int SkipSetFromTo(std::string_view s, std::string_view set, int from, int to)
{
    const int last = std::min(to, Len(s));
    for (int p = std::max(from, 1); p <= last; ++p) {
        if (!InSet(s[static_cast<std::size_t>(p - 1)], set))
            return p;
    }
    // Also 0 when from lies past the clipped end, so an empty range and an all-in-set range look
    // alike.
    return 0;
}

int SkipSetFrom(std::string_view s, std::string_view set, int from)
{
    return SkipSetFromTo(s, set, from, Len(s));
}

int SkipBlanksFromTo(std::string_view s, int from, int to)
{
    const int last = std::min(to, Len(s));
    for (int p = std::max(from, 1); p <= last; ++p) {
        if (!IsBlank(s[static_cast<std::size_t>(p - 1)]))
            return p;
    }
    // The result is to + 1 without clipping: for "ab  " (length 4), from 3 and to 10 give 11, not
    // 5.
    return to + 1;
}

int SkipBlanksFrom(std::string_view s, int from)
{
    return SkipBlanksFromTo(s, from, Len(s));
}

int SkipBlanksBackFromTo(std::string_view s, int from, int to)
{
    const int first = std::max(from, 1);
    for (int p = std::min(to, Len(s)); p >= first; --p) {
        if (!IsBlank(s[static_cast<std::size_t>(p - 1)]))
            return p;
    }
    // Example: "  x" with from 1 and to 2 gives 0, since positions 2 and 1 are blanks.
    return from - 1;
}

int SkipBlanksBackFrom(std::string_view s, int from)
{
    return SkipBlanksBackFromTo(s, from, Len(s));
}

std::string CopyFromTo(std::string_view s, int from, int to)
{
    from = std::max(from, 1);
    to = std::min(to, Len(s));
    // Covers from past the end and to below 1; both give an empty string.
    if (to < from)
        return {};
    return std::string(
        s.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1)));
}

std::string CopyFrom(std::string_view s, int from)
{
    return CopyFromTo(s, from, Len(s));
}

std::string ShortCopyFromTo(std::string_view s, int from, int to)
{
    // The limit is tested before clipping, so ShortCopyFrom of a 300-character text gives empty,
    // while ShortCopyFromTo(s, 1, 10) copies.
    if (to > 255)
        return {};
    return CopyFromTo(s, from, to);
}

std::string ShortCopyFrom(std::string_view s, int from)
{
    return ShortCopyFromTo(s, from, Len(s));
}

bool MatchAtTo(std::string_view s, std::string_view pattern, int pos, int to)
{
    if (pos < 1)
        return false;
    const int end = pos + Len(pattern) - 1;
    // Example: "abc" with pattern "bc" at pos 2 ends at 3 and fits. The same pattern with to 2
    // fails before any comparison.
    if (end > std::min(to, Len(s)))
        return false;
    return s.compare(static_cast<std::size_t>(pos - 1), pattern.size(), pattern) == 0;
}

bool MatchAt(std::string_view s, std::string_view pattern, int pos)
{
    return MatchAtTo(s, pattern, pos, Len(s));
}

bool StartsWith(std::string_view s, std::string_view prefix)
{
    // substr stops at the end of s, so a prefix longer than s never compares equal.
    return s.substr(0, prefix.size()) == prefix;
}

bool MatchAtIgnoreCase(std::string_view s, std::string_view pattern, int pos)
{
    if (pos < 1 || pos + Len(pattern) - 1 > Len(s))
        return false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // Only the character from s is lowered, so an upper-case letter in the pattern can never
        // match.
        if (Lower(s[static_cast<std::size_t>(pos - 1) + i]) != pattern[i])
            return false;
    }
    return true;
}
