// The PO catalogue reader and writer: entries with context, continuation
// lines and escapes, comments and flags, what it refuses, and that no input
// crashes it.

#include "files/uPoFile.h"

#include <gtest/gtest.h>

#include <random>

TEST(PoFile, ReadsEntriesWithTheirContinuationLinesAndEscapes)
{
    // The catalogue holds a header entry whose msgstr continues on the next line, then a commented
    // entry with context. That entry's id runs over two lines and uses escapes, among them octal
    // "\101" and hex "\x42", which the test expects as "AB". Next comes a plural entry. The
    // obsolete "#~" lines at the end make no entry.
    const char *text = "# header comment\n"
                       "msgid \"\"\n"
                       "msgstr \"\"\n"
                       "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                       "\n"
                       "# a translator's note\n"
                       "#: umain.stitle\n"
                       "#, fuzzy\n"
                       "msgctxt \"umain.stitle\"\n"
                       "msgid \"Zeile 1\\n\"\n"
                       "\"Zeile \\\"2\\\"\\t\\\\ \\r\\101\\x42\"\n"
                       "msgstr \"\"\n"
                       "\"Über\"\n"
                       "\n"
                       "msgid \"ohne Kontext\"\n"
                       "msgid_plural \"Mehrzahl\"\n"
                       "msgstr[0] \"eins\"\n"
                       "msgstr[1] \"zwei\"\n"
                       "#~ msgctxt \"old.key\"\n"
                       "#~ msgid \"alt\"\n"
                       "#~ msgstr \"old\"\n";
    const TPoParseResult r = ParsePo(text);
    ASSERT_TRUE(r.Ok) << r.Error << " line " << r.ErrorLine;
    // Three entries: the header, the entry with context and the plural one.
    ASSERT_EQ(r.Entries.size(), 3u);
    EXPECT_TRUE(r.Entries[0].Id.empty());
    EXPECT_EQ(r.Entries[0].Str, "Content-Type: text/plain; charset=UTF-8\n");

    const TPoEntry &e = r.Entries[1];
    EXPECT_TRUE(e.HasContext);
    EXPECT_EQ(e.Context, "umain.stitle");
    EXPECT_EQ(e.Id, "Zeile 1\nZeile \"2\"\t\\ \rAB");
    EXPECT_EQ(e.Str, "Über");
    EXPECT_TRUE(e.Fuzzy);
    EXPECT_EQ(e.References, std::vector<std::string>{"umain.stitle"});
    // Comments are kept without their leading "# ".
    EXPECT_EQ(e.Comments, std::vector<std::string>{"a translator's note"});
    EXPECT_EQ(e.Line, 9);

    EXPECT_FALSE(r.Entries[2].HasContext);
    // Of a plural entry, Str holds msgstr[0].
    EXPECT_EQ(r.Entries[2].Str, "eins");
}

TEST(PoFile, RefusesBrokenCatalogues)
{
    // Each case pairs a broken text with the 1-based line the error is expected on. A missing
    // msgstr at the end is reported on the line where the entry began.
    const std::pair<const char *, int> broken[] = {
        {"msgid \"a\"\nmsgstr \"b\n", 2},                // no closing quote
        {"msgid \"a\"\nmsgtext \"b\"\n", 2},             // unknown keyword
        {"msgstr \"b\"\n", 1},                           // msgstr without msgid
        {"msgctxt \"k\"\nmsgid \"a\"\n", 1},             // no msgstr at the end
        {"msgid \"a\\q\"\nmsgstr \"b\"\n", 1},           // unknown escape
        {"\"stray\"\nmsgid \"a\"\nmsgstr \"b\"\n", 1},   // string outside an entry
        {"msgid \"a\"\nmsgid \"b\"\nmsgstr \"c\"\n", 2}, // second msgid
        {"msgid \"a\"\nmsgctxt \"k\"\nmsgstr \"c\"\n", 2},
        {"msgid \"a\"\n# note\nmsgstr \"c\"\n", 2}, // comment inside an entry
        {"msgid \"a\" \"b\"\nmsgstr \"c\"\n", 1},   // two strings on one line
        {"msgid\nmsgstr \"c\"\n", 1},
    };
    for (const auto &[text, line] : broken) {
        const TPoParseResult r = ParsePo(text);
        EXPECT_FALSE(r.Ok) << text;
        EXPECT_EQ(r.ErrorLine, line) << text;
        // A refused catalogue returns no entries, not even those read before the error.
        EXPECT_TRUE(r.Entries.empty()) << text;
    }
}

TEST(PoFile, WrittenEntriesReadBackUnchanged)
{
    TPoEntry e;
    e.HasContext = true;
    e.Context = "uabout.sinfo";
    e.References = {"uabout.sinfo"};
    e.Id = "Zeile \"eins\"\r\nZeile zwei\\n\tmit Tab\n";
    e.Str = "中文\n第二行";
    e.Fuzzy = true;
    const std::string text = PoEntryText(e);
    // For a multi-line id the writer is expected to start with msgid "" and break after each "\n",
    // escaping quotes and "\r".
    EXPECT_NE(text.find("msgid \"\"\n\"Zeile \\\"eins\\\"\\r\\n\"\n"), std::string::npos) << text;
    const TPoParseResult r = ParsePo(text);
    ASSERT_TRUE(r.Ok) << r.Error;
    ASSERT_EQ(r.Entries.size(), 1u);
    EXPECT_EQ(r.Entries[0].Context, e.Context);
    EXPECT_EQ(r.Entries[0].Id, e.Id);
    EXPECT_EQ(r.Entries[0].Str, e.Str);
    EXPECT_EQ(r.Entries[0].References, e.References);
    EXPECT_TRUE(r.Entries[0].Fuzzy);
}

TEST(PoFile, AnyBytesGiveAResultWithoutCrashing)
{
    const std::string valid = "#: k\nmsgctxt \"k\"\nmsgid \"a\\n\"\n\"b\"\nmsgstr \"c\\\\\"\n";
    // A fixed seed makes all 3000 rounds repeatable.
    std::mt19937 rng(12345);
    for (int round = 0; round < 3000; ++round) {
        std::string s = valid;
        const int edits = 1 + int(rng() % 4);
        for (int i = 0; i < edits; ++i) {
            // The position may equal the size, so an insert can go at the end. The erase below is
            // guarded for that case.
            const std::size_t at = rng() % (s.size() + 1);
            switch (rng() % 3) {
            case 0:
                s.insert(at, 1, char(rng() % 256));
                break;
            case 1:
                if (at < s.size())
                    s.erase(at, 1);
                break;
            default:
                // The third kind of edit cuts the text at the position.
                s = s.substr(0, at);
            }
        }
        const TPoParseResult r = ParsePo(s);
        // Each result is either Ok or carries a positive error line.
        EXPECT_TRUE(r.Ok || r.ErrorLine > 0);
    }
}
