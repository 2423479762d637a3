/*
 * Parses gettext PO text line by line into TPoEntry records, and writes entries back in the same
 * syntax. ParsePo keeps a small state. Comments and the fuzzy flag gather until an entry's first
 * keyword. Each keyword selects the field that the quoted continuation lines after it extend. An
 * entry is stored once a new msgctxt, msgid or comment follows its msgstr, or when the text ends.
 * ReadQuoted and PoQuoted apply the escape rules in the two directions.
 */
#include "files/uPoFile.h"

#include "core/uNumText.h"

#include <cstddef>

namespace
{

bool IsBlank(char c)
{
    // Counting '\r' as blank lets Trim strip the CR of CRLF line ends, so those files parse like
    // LF ones.
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Appends the text of one quoted string ("..." and nothing after it but
// blanks) to `out`. False on a missing quote or a bad escape.
bool ReadQuoted(std::string_view s, std::string &out)
{
    s = Trim(s);
    if (s.size() < 2 || s.front() != '"' || s.back() != '"')
        return false;
    s = s.substr(1, s.size() - 2);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"')
            return false; // an unescaped quote inside
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash as the last inner character means the closing quote was escaped, so the
        // string has no real end.
        if (++i >= s.size())
            return false;
        const char e = s[i];
        switch (e) {
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case 'a':
            out += '\a';
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'v':
            out += '\v';
            break;
        case '"':
        case '\\':
        case '\'':
        case '?':
            out += e;
            break;
        case 'x': {
            int value = 0, digits = 0;
            // Reads at most two hex digits and stops at the first character for which
            // HexDigitValue is negative. "\x41B" therefore yields 0x41 followed by a literal 'B'.
            while (i + 1 < s.size() && HexDigitValue(s[i + 1]) >= 0 && digits < 2) {
                value = value * 16 + HexDigitValue(s[++i]);
                ++digits;
            }
            if (digits == 0)
                return false;
            out += static_cast<char>(value);
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                int value = e - '0', digits = 1;
                // Reads up to three octal digits. "\101" gives 65, and "\777" gives 511, which the
                // mask cuts to 255.
                while (i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '7' && digits < 3) {
                    value = value * 8 + (s[++i] - '0');
                    ++digits;
                }
                out += static_cast<char>(value & 0xFF);
                break;
            }
            return false;
        }
    }
    return true;
}

// Says which field the next quoted continuation line is appended to. None means no keyword has
// been read since the last stored entry.
enum class TField { None, Context, Id, Plural, Str, OtherStr };

} // namespace

TPoParseResult ParsePo(std::string_view text)
{
    TPoParseResult r;
    TPoEntry cur;
    bool inEntry = false; // a keyword of the current entry was read
    bool hasId = false, hasStr = false;
    TField field = TField::None;
    // Comments and flags collected before the entry's first keyword.
    std::vector<std::string> refs, comments;
    bool fuzzy = false;

    // Clearing Entries means a failed result never carries entries parsed before the error.
    auto fail = [&r](int line, const char *what) {
        r.Ok = false;
        r.ErrorLine = line;
        r.Error = what;
        r.Entries.clear();
        return r;
    };
    // Stores the current entry, which has its msgid and msgstr.
    auto finish = [&] {
        r.Entries.push_back(std::move(cur));
        cur = TPoEntry();
        inEntry = hasId = hasStr = false;
        field = TField::None;
    };

    int lineNo = 0;
    std::size_t pos = 0;
    // The bound includes text.size() so that a last line without LF is still read. When the text
    // ends with LF, the final pass finds an empty line at the end and breaks.
    while (pos <= text.size()) {
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (lineNo == 1 && line.substr(0, 3) == "\xEF\xBB\xBF")
            line.remove_prefix(3); // a byte-order mark
        line = Trim(line);
        if (line.empty()) {
            if (end >= text.size())
                break;
            continue;
        }
        if (line.front() == '#') {
            // A comment ends a finished entry (the next one's comments start).
            if (inEntry && hasStr)
                finish();
            if (inEntry)
                return fail(lineNo, "comment inside an entry");
            if (line.substr(0, 2) == "#~")
                continue; // obsolete entry
            if (line.substr(0, 2) == "#:")
                refs.emplace_back(Trim(line.substr(2)));
            else if (line.substr(0, 2) == "#,") {
                if (line.find("fuzzy") != std::string_view::npos)
                    fuzzy = true;
            } else if (line.substr(0, 2) == "# " || line.size() == 1)
                comments.emplace_back(line.size() > 2 ? line.substr(2) : std::string_view());
            continue;
        }
        if (line.front() == '"') {
            std::string *target = nullptr;
            std::string ignored;
            // Plural ids and msgstr[n] strings are still checked for syntax but go into a
            // discarded buffer.
            switch (field) {
            case TField::Context:
                target = &cur.Context;
                break;
            case TField::Id:
                target = &cur.Id;
                break;
            case TField::Str:
                target = &cur.Str;
                break;
            case TField::Plural:
            case TField::OtherStr:
                target = &ignored;
                break;
            case TField::None:
                return fail(lineNo, "string outside an entry");
            }
            if (!ReadQuoted(line, *target))
                return fail(lineNo, "bad quoted string");
            continue;
        }
        // A keyword line.
        const std::size_t sp = line.find_first_of(" \t");
        if (sp == std::string_view::npos)
            return fail(lineNo, "keyword without a string");
        const std::string_view kw = line.substr(0, sp);
        const std::string_view rest = line.substr(sp);
        std::string value;
        if (!ReadQuoted(rest, value))
            return fail(lineNo, "bad quoted string");
        const bool opens = kw == "msgctxt" || kw == "msgid";
        // A second entry that opens before the first has its msgstr is rejected. msgctxt hits
        // "inside an entry", and msgid hits "second msgid".
        if (opens && inEntry && hasStr)
            finish(); // the previous entry is complete
        if (kw == "msgctxt" && inEntry)
            return fail(lineNo, "msgctxt inside an entry");
        // The comments, references and fuzzy flag gathered so far belong to the entry now opening.
        // Line records this keyword's line.
        if (opens && !inEntry) {
            cur.References = std::move(refs);
            cur.Comments = std::move(comments);
            cur.Fuzzy = fuzzy;
            cur.Line = lineNo;
            refs.clear();
            comments.clear();
            fuzzy = false;
            inEntry = true;
        }
        if (kw == "msgctxt") {
            cur.Context = std::move(value);
            cur.HasContext = true;
            field = TField::Context;
        } else if (kw == "msgid") {
            if (hasId)
                return fail(lineNo, "second msgid");
            cur.Id = std::move(value);
            hasId = true;
            field = TField::Id;
        } else if (kw == "msgid_plural") {
            if (!hasId || hasStr)
                return fail(lineNo, "msgid_plural out of place");
            field = TField::Plural;
        } else if (kw == "msgstr" || kw == "msgstr[0]") {
            if (!hasId || hasStr)
                return fail(lineNo, "msgstr out of place");
            cur.Str = std::move(value);
            hasStr = true;
            field = TField::Str;
        } else if (kw.substr(0, 7) == "msgstr[") {
            if (!hasStr)
                return fail(lineNo, "msgstr[n] out of place");
            field = TField::OtherStr;
        } else {
            return fail(lineNo, "unknown keyword");
        }
    }
    // The error is reported at the open entry's first keyword line, not at the end of the text.
    if (inEntry && !hasStr)
        return fail(cur.Line, "entry without msgstr");
    if (inEntry)
        finish();
    r.Ok = true;
    return r;
}

std::string PoQuoted(std::string_view keyword, std::string_view text)
{
    // Only these five characters are escaped. Every other byte is written raw, and ReadQuoted
    // takes such bytes back unchanged.
    auto escape = [](std::string_view s) {
        std::string out;
        for (char c : s) {
            switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
            }
        }
        return out;
    };
    // Split after each line break that is not the last character.
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' && i + 1 < text.size()) {
            pieces.push_back(text.substr(start, i + 1 - start));
            start = i + 1;
        }
    pieces.push_back(text.substr(start));
    std::string out(keyword);
    if (pieces.size() == 1)
        return out + " \"" + escape(pieces[0]) + "\"\n";
    out += " \"\"\n";
    for (std::string_view p : pieces) {
        out += '"';
        out += escape(p);
        out += "\"\n";
    }
    return out;
}

// Writes only msgctxt, msgid and msgstr. TPoEntry keeps no msgid_plural or msgstr[n], so a plural
// entry comes out singular.
std::string PoEntryText(const TPoEntry &e)
{
    std::string out;
    for (const std::string &c : e.Comments)
        out += c.empty() ? "#\n" : "# " + c + "\n";
    for (const std::string &ref : e.References)
        out += "#: " + ref + "\n";
    if (e.Fuzzy)
        out += "#, fuzzy\n";
    if (e.HasContext)
        out += PoQuoted("msgctxt", e.Context);
    out += PoQuoted("msgid", e.Id);
    out += PoQuoted("msgstr", e.Str);
    return out;
}
