#pragma once
// Reading and writing of gettext PO catalogues (the built-in language
// catalogues are kept in this format). Plain functions on UTF-8 text; no
// state, any thread.
//
// The reader knows what the catalogues use: translator and reference comments
// ("# ...", "#: ..."), the flags line ("#, fuzzy"), msgctxt, msgid,
// msgid_plural, msgstr and msgstr[n], each with continuation lines of further
// quoted strings, and the C escapes of quoted strings (\n \t \r \" \\ \a \b
// \f \v and octal and hex codes). Obsolete entries ("#~") are skipped.

#include <string>
#include <string_view>
#include <vector>

struct TPoEntry {
    std::string Context;                 // msgctxt; empty when absent
    bool HasContext = false;             // a msgctxt line was present
    std::string Id;                      // msgid
    std::string Str;                     // msgstr (msgstr[0] of a plural entry)
    std::vector<std::string> References; // the "#:" comments, one per line
    std::vector<std::string> Comments;   // the translator comments ("# ")
    bool Fuzzy = false;                  // "#, fuzzy"
    int Line = 0;                        // line of the entry's first keyword (1-based)
};

struct TPoParseResult {
    bool Ok = false;
    std::vector<TPoEntry> Entries; // in file order; the header entry (empty msgid) included
    int ErrorLine = 0;             // first bad line when not Ok
    std::string Error;
};

// Reads a whole catalogue. A syntax error (an unknown keyword, a string
// without its closing quote, a bad escape, msgstr without msgid, an entry
// without msgstr) makes the result not Ok.
[[nodiscard]] TPoParseResult ParsePo(std::string_view text);

// The quoted form of a text with the escapes the reader understands, long
// texts split into continuation lines after each line break as gettext's
// tools do: `keyword ""` followed by one quoted line per piece.
std::string PoQuoted(std::string_view keyword, std::string_view text);

// A whole entry in the form the catalogues keep: reference comments, the
// context, the message id and the message string.
std::string PoEntryText(const TPoEntry &e);
