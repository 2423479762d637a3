#pragma once
// Scanning texts by position. Positions are 1-based (the first character of
// a text is position 1) and 0 means "not found". Ranges given by from/to are
// clipped to the text; a from below 1 counts as 1.

#include <string>
#include <string_view>

// First position p >= from at which sub occurs and ends at or before
// min(to, length(s)); 0 if none (also for an empty sub).
int PosFromTo(std::string_view sub, std::string_view s, int from, int to);
int PosFrom(std::string_view sub, std::string_view s, int from);

// First position in from..min(to, length(s)) whose character is in set.
int PosSetFromTo(std::string_view s, std::string_view set, int from, int to);
int PosSetFrom(std::string_view s, std::string_view set, int from);
int PosSet(std::string_view s, std::string_view set);

// First position in from..min(to, length(s)) whose character is not in set;
// 0 when all are.
int SkipSetFromTo(std::string_view s, std::string_view set, int from, int to);
int SkipSetFrom(std::string_view s, std::string_view set, int from);

// First position in from..to that is neither blank nor TAB; to + 1 if none.
int SkipBlanksFromTo(std::string_view s, int from, int to);
int SkipBlanksFrom(std::string_view s, int from);
// Last position in from..to (scanning down from to) that is neither blank nor
// TAB; from - 1 if none.
int SkipBlanksBackFromTo(std::string_view s, int from, int to);
int SkipBlanksBackFrom(std::string_view s, int from);

// The characters at positions from..to / from..end.
std::string CopyFromTo(std::string_view s, int from, int to);
std::string CopyFrom(std::string_view s, int from);
// As CopyFromTo for texts of at most 255 characters; empty when to > 255.
std::string ShortCopyFromTo(std::string_view s, int from, int to);
std::string ShortCopyFrom(std::string_view s, int from);

// True when pattern occurs in s at pos and ends at or before min(to, length(s)).
bool MatchAtTo(std::string_view s, std::string_view pattern, int pos, int to);
bool MatchAt(std::string_view s, std::string_view pattern, int pos);
bool StartsWith(std::string_view s, std::string_view prefix);
// Like MatchAt, with "A".."Z" of s compared as lower case; the pattern is
// compared as given (callers pass lower-case patterns).
bool MatchAtIgnoreCase(std::string_view s, std::string_view pattern, int pos);
