// Sections and key entries: writing, reading and copying through a declared
// section of every entry kind.

#include "core/uNumText.h"
#include "files/uFileSet.h"
#include "uProbe.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace
{

// Loads the text with the probe section as the only known section and gives
// the last probe the factory made (none when no section was read).
TProbe *Load(std::string_view text)
{
    // Clearing first makes the last probe the one this load made, and an empty list means the text
    // had no probe section.
    Probes().clear();
    LoadSectionsFromText(text, {ProbeSet()});
    return Probes().empty() ? nullptr : Probes().back().get();
}

// Writes the probe section for this one object, header line included, the way the program saves
// it.
std::string Save(TProbe &p)
{
    return SectionText(*ProbeSet(), &p);
}

// Written by hand in the format the program writes, every kind once.
const char *const HandWritten = "DWPROBE\n"
                                "num -5\n"
                                "real 2,5\n"
                                "flag true\n"
                                "color $00C0C0C0\n"
                                "position x=-5 y=12\n"
                                "text \"Grüße, 温度 \"\n"
                                "font name=\"DejaVu Sans\" size=12 color=$000000FF "
                                "style=bold,italic,strikeout,underline\n"
                                "mode komma\n"
                                "itemQty 3\n"
                                "item0 10\n"
                                "item1 -11\n"
                                "item2 2147483647\n"
                                "abcdefghijklmnop \"long\"\n";

} // namespace

// Every entry kind is read from the hand-written text and written back. The final comparison holds
// the written format to the exact bytes: key, one blank, value. For example, "real 2,5" reads as
// 2.5 and must be written again as "2,5".
TEST(FileSetFormat, HandWrittenSectionRoundTripsByteForByte)
{
    TProbe *p = Load(HandWritten);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Num, -5);
    EXPECT_DOUBLE_EQ(p->Real, 2.5);
    EXPECT_TRUE(p->Flag);
    // The colour text $00C0C0C0 must read as clSilver, and the font's $000000FF as clRed.
    EXPECT_EQ(p->Color, clSilver);
    EXPECT_EQ(p->X, -5);
    EXPECT_EQ(p->Y, 12);
    EXPECT_EQ(p->Text, "Grüße, 温度 ");
    EXPECT_EQ(p->Font.Name, "DejaVu Sans");
    EXPECT_EQ(p->Font.Size, 12);
    EXPECT_EQ(p->Font.Color, clRed);
    EXPECT_EQ(p->Font.Style, fsBold | fsItalic | fsStrikeOut | fsUnderline);
    // "komma" is the third enum name, so it reads as index 2.
    EXPECT_EQ(p->Mode, 2);
    EXPECT_EQ(p->Qty, 3);
    // The largest int must pass unchanged through the item family.
    EXPECT_EQ(p->Items[2], 2147483647);
    EXPECT_EQ(p->Long, "long");
    EXPECT_EQ(Save(*p), HandWritten);
}

TEST(FileSetFormat, WrittenValueTexts)
{
    // The written reals below use a comma even though the system separator is set to a point here.
    SetSystemDecimalSeparator('.');
    TProbe p;
    p.Real = -0.125;
    p.Color = clDefault;
    p.Font = TDWFont{"Mono", 9, 0x00C0C0C0, fsBold | fsStrikeOut};
    p.Mode = 7; // beyond the names: the line holds the key alone
    // A quote, a CR and an LF inside the text test how values are escaped.
    p.Text = "a\"b\r\nc";
    // A count of zero means none of the item members may be written.
    p.Qty = 0;
    const std::string s = Save(p);
    EXPECT_NE(s.find("\nreal -0,125\n"), std::string::npos) << s;
    // clDefault is written in the same $-hex form as any other colour.
    EXPECT_NE(s.find("\ncolor $20000000\n"), std::string::npos) << s;
    EXPECT_NE(s.find("\nflag false\n"), std::string::npos) << s;
    EXPECT_NE(s.find("\nposition x=0 y=0\n"), std::string::npos) << s;
    EXPECT_NE(s.find("\nfont name=\"Mono\" size=9 color=$00C0C0C0 style=bold,strikeout\n"),
              std::string::npos)
        << s;
    EXPECT_NE(s.find("\nmode\n"), std::string::npos) << s;
    // A quote is kept, a line break becomes a blank: no value can add a line.
    EXPECT_NE(s.find("\ntext \"a\"b  c\"\n"), std::string::npos) << s;
    // With Qty 0 the family writes no members, only the count key.
    EXPECT_EQ(s.find("item0"), std::string::npos) << s;

    TProbe *back = Load(s);
    ASSERT_NE(back, nullptr);
    // The CR and LF were each turned into one blank when written, so the read text differs from
    // p.Text.
    EXPECT_EQ(back->Text, "a\"b  c");
    EXPECT_DOUBLE_EQ(back->Real, -0.125);
    EXPECT_EQ(back->Font, p.Font);
    EXPECT_EQ(back->Mode, 0); // key alone: ignored
}

// Writing always uses a comma, and reading takes a point or a comma, under either system
// separator.
TEST(FileSetFormat, RealsUseCommaWhateverTheSeparator)
{
    for (char sep : {'.', ','}) {
        SetSystemDecimalSeparator(sep);
        TProbe p;
        p.Real = 1234.5;
        EXPECT_NE(Save(p).find("\nreal 1234,5\n"), std::string::npos);
        for (const char *text : {"DWPROBE\nreal 2.5\n", "DWPROBE\nreal 2,5\n"}) {
            TProbe *q = Load(text);
            ASSERT_NE(q, nullptr);
            EXPECT_DOUBLE_EQ(q->Real, 2.5) << text << " sep " << sep;
        }
    }
    // Puts back the separator WrittenValueTexts sets, so later tests do not depend on which
    // separator the loop left.
    SetSystemDecimalSeparator('.');
}

// Each line is read into a fresh probe; `check` tells whether the right value
// arrived, or that the object kept its defaults for a text that is not
// acceptable.
TEST(FileSetFormat, AcceptedAndRejectedValueTexts)
{
    // A rejected text must leave every field at its default and must also put nothing in Log.
    const TProbe def;
    const auto untouched = [&](const TProbe &p) {
        return p.Num == def.Num && p.Real == def.Real && p.Flag == def.Flag &&
               p.Color == def.Color && p.X == def.X && p.Y == def.Y && p.Text == def.Text &&
               p.Font == def.Font && p.Mode == def.Mode && p.Log.empty();
    };
    struct Case {
        const char *line;
        std::function<bool(const TProbe &)> check;
    };
    // These cases show the value rules. An int must fit 32 bits, so -2147483648 passes and
    // 2147483648 is dropped. The value follows exactly one blank, with nothing after it. Flags
    // match by prefix and case, so "falsehood" reads false and "True" is dropped. Colours take
    // $-hex or decimal within 32 bits. Position needs x before y, with one character between them.
    // A text keeps inner quotes up to the last one. Enum names ignore case but must match whole,
    // and keys must match exactly.
    const Case cases[] = {
        {"num 0042", [](const TProbe &p) { return p.Num == 42; }},
        {"num -2147483648", [](const TProbe &p) { return p.Num == -2147483647 - 1; }},
        {"num 2147483648", untouched},
        {"num -", untouched},
        {"num 12a", untouched},
        {"num  5", untouched},
        {"num 5 ", untouched},
        {"num", untouched},
        {"num ", untouched},
        {"real 1e3", [](const TProbe &p) { return p.Real == 1000; }},
        {"real -3,25E-2", [](const TProbe &p) { return p.Real == -0.0325; }},
        {"real 1.2.3", untouched},
        {"real 1'000", untouched},
        {"real abc", untouched},
        {"flag true\nflag falsehood", [](const TProbe &p) { return !p.Flag; }},
        {"flag trueish", [](const TProbe &p) { return p.Flag; }},
        {"flag True", untouched},
        {"flag 1", untouched},
        {"color $00c0c0c0", [](const TProbe &p) { return p.Color == clSilver; }},
        {"color 255", [](const TProbe &p) { return p.Color == clRed; }},
        {"color $FFFFFFFF", [](const TProbe &p) { return p.Color == 0xFFFFFFFFu; }},
        {"color $1FFFFFFFF", untouched},
        {"color 4294967296", untouched},
        {"color C0C0C0", untouched},
        {"position x=-5 y=12", [](const TProbe &p) { return p.X == -5 && p.Y == 12; }},
        {"position x=7;y=-8tail", [](const TProbe &p) { return p.X == 7 && p.Y == -8; }},
        {"position x=-5y=12", untouched},
        {"position x=-5 y=", untouched},
        {"position x=5", untouched},
        {"position x= y=3", untouched},
        {"position y=1 x=2", untouched},
        {"position x=1 y=99999999999", untouched},
        {"text \"\"", [](const TProbe &p) { return p.Text.empty() && p.Log.empty(); }},
        {"text \"", [](const TProbe &p) { return p.Text.empty(); }},
        {"text x", untouched},
        {"text \"open", untouched},
        {"text \"a\"b\"", [](const TProbe &p) { return p.Text == "a\"b"; }},
        {"text \"  padded  \"", [](const TProbe &p) { return p.Text == "  padded  "; }},
        {"mode KOMMA", [](const TProbe &p) { return p.Mode == 2; }},
        {"mode Point", [](const TProbe &p) { return p.Mode == 1; }},
        {"mode komm", untouched},
        {"mode komma ", untouched},
        {"Num 5", untouched},
        {"nums 5", untouched},
    };
    // Load clears the probe list, so each line reaches a fresh default probe under its own DWPROBE
    // header.
    for (const Case &c : cases) {
        TProbe *p = Load(std::string("DWPROBE\n") + c.line + "\n");
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(c.check(*p)) << "line: " << c.line;
    }
}

// Each font part is read on its own: one broken part leaves the others intact. "size=1x" drops the
// size but keeps the colour, and an unclosed name keeps the size. Style words are found anywhere
// in the style text, so "xbolditalicx" gives bold and italic.
TEST(FileSetFormat, FontTexts)
{
    struct Case {
        const char *text;
        TDWFont font;
    };
    // What a missing part reads as: the default name, size and colour.
    const TDWFont def{"default", 0, clDefault, 0};
    const Case cases[] = {
        {"size=12", {def.Name, 12, def.Color, 0}},
        {"name=\"Arial\" size=10", {"Arial", 10, def.Color, 0}},
        {"name=\"\" size=10", {def.Name, 10, def.Color, 0}},
        {"name=\"Arial size=10", {def.Name, 10, def.Color, 0}},
        {"size=1x color=255", {def.Name, 0, clRed, 0}},
        {"color=$00FF0000 style=underline,bold", {def.Name, 0, clBlue, fsBold | fsUnderline}},
        {"style=xbolditalicx", {def.Name, 0, def.Color, fsBold | fsItalic}},
        {"style=", def},
        {"garbage", def},
        {"style=bold size=-3", {def.Name, -3, def.Color, fsBold}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TFLEFont::ParseFont(c.text), c.font) << c.text;

    // A font line is applied even when no part was recognised.
    Probes().clear();
    // Nothing on this line is recognised, yet the probe's font becomes the all-defaults font def.
    TProbe *p = Load("DWPROBE\nfont nothing here\n");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Font, def);
    // A fresh probe again: only the size comes from the line.
    p = Load("DWPROBE\nfont size=12\n");
    EXPECT_EQ(p->Font, (TDWFont{def.Name, 12, def.Color, 0}));
}

// The probe's long entry is declared with a key cut to the sixteen characters "abcdefghijklmnop".
TEST(FileSetFormat, KeysCutToSixteenCharacters)
{
    TProbe p;
    p.Long = "v";
    const std::string s = Save(p);
    EXPECT_NE(s.find("\nabcdefghijklmnop \"v\"\n"), std::string::npos) << s;
    EXPECT_EQ(s.find("qrst"), std::string::npos);
    // The key on a read line is not cut, so a twenty-character key matches no entry and Long stays
    // empty.
    TProbe *q = Load("DWPROBE\nabcdefghijklmnopqrst \"w\"\n");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->Long, "");

    // The cut counts characters, not bytes. "DWCUT" plus twelve umlauts is seventeen characters
    // and keeps sixteen, so the cut never falls inside a two-byte UTF-8 character.
    TFLSet::Create("DWCUTÄÖÜÄÖÜÄÖÜÄÖÜ");
    const auto *e = TFLEInteger::Create("äöüäöüäöüäöüäöüäöüäö");
    // DefiningSet is the set created last, the same one the entry created next joins.
    EXPECT_EQ(DefiningSet->Tag(), "DWCUTÄÖÜÄÖÜÄÖÜÄÖ");
    EXPECT_EQ(e->Key(), "äöüäöüäöüäöüäöüä");
}

// Lines before the first section line are dropped, so only one probe is made. Blank lines and
// unknown keys are skipped inside the section.
TEST(FileSetReading, OrderRepeatsUnknownKeysAndStrayLines)
{
    TProbe *p = Load("num 1\n"
                     "garbage before any section\n"
                     "DWPROBE\n"
                     "\n"
                     "abcdefghijklmnop \"z\"\n"
                     "unknown 5\n"
                     "mode point\n"
                     "position x=3 y=4\n"
                     "\n"
                     "num 7\n"
                     "num 8\n"
                     "real 1,5\n"
                     "num bad\n");
    ASSERT_EQ(Probes().size(), 1u);
    EXPECT_EQ(p->Long, "z");
    EXPECT_EQ(p->Mode, 1);
    EXPECT_EQ(p->X, 3);
    EXPECT_EQ(p->Num, 8); // the later value wins; the bad one changes nothing
    EXPECT_DOUBLE_EQ(p->Real, 1.5);
    EXPECT_EQ(p->Log, (std::vector<std::string>{"x", "y"}));
}

// A tag must match case and starts a section when it begins the line, so "DWPROBEwith more" opens
// one. An unknown tag ends the section before it. CRLF lines are read, and so is a last line
// without a line end.
TEST(FileSetReading, SectionsAndTags)
{
    Probes().clear();
    LoadSectionsFromText("DWPROBE\nnum 1\n"
                         "dwprobe\nnum 2\n" // not a section line, its keys still belong to the
                                            // section above
                         "DWPROBEwith more\nnum 3\n"
                         "DWUNKNOWN\nnum 4\n"
                         "DWPROBE\n"
                         "\r\n"
                         "num 5\r\n"
                         "DWPROBE\n"
                         "num 6", // no line end
                         {ProbeSet()});
    ASSERT_EQ(Probes().size(), 4u);
    // "num 2" follows the lower-case line and still reaches the first probe, overriding its 1.
    EXPECT_EQ(Probes()[0]->Num, 2);
    EXPECT_EQ(Probes()[1]->Num, 3); // the unknown section's keys went nowhere
    EXPECT_EQ(Probes()[2]->Num, 5);
    EXPECT_EQ(Probes()[3]->Num, 6);
}

TEST(FileSetReading, FirstRegisteredTagWins)
{
    struct TObj : TFileObject {
        std::string Got;
    };
    // Static, so the capture-free factory lambdas can return them and they outlive each load.
    static TObj shortObj, longObj;
    shortObj.Got.clear(); // from an earlier round of a repeated run
    longObj.Got.clear();
    TFLSet *shortSet = TFLSet::Create("DWTAG", [] { return &shortObj; });
    // Created right after shortSet, so this entry joins shortSet.
    TFLEString::Create("v", FieldGetter<TObj>(&TObj::Got), FieldSetter<TObj>(&TObj::Got));
    TFLSet *longSet = TFLSet::Create("DWTAGLONG", [] { return &longObj; });
    TFLEString::Create("v", FieldGetter<TObj>(&TObj::Got), FieldSetter<TObj>(&TObj::Got));

    // "DWTAG" is a prefix of "DWTAGLONG" and comes first in the list, so the short set claims the
    // long tag's section.
    LoadSectionsFromText("DWTAGLONG\nv \"a\"\n", {shortSet, longSet});
    EXPECT_EQ(shortObj.Got, "a");
    EXPECT_EQ(longObj.Got, "");
    // With the order reversed, the long set is tried first and wins.
    LoadSectionsFromText("DWTAGLONG\nv \"b\"\n", {longSet, shortSet});
    EXPECT_EQ(longObj.Got, "b");

    // A section without a factory reads nothing and stops at the next tag.
    TFLSet *noFactory = TFLSet::Create("DWNOFACTORY");
    TFLEString::Create("v", FieldGetter<TObj>(&TObj::Got), FieldSetter<TObj>(&TObj::Got));
    // The DWNOFACTORY section's "x" goes nowhere, and the DWTAG line after it still starts a
    // normal section.
    LoadSectionsFromText("DWNOFACTORY\nv \"x\"\nDWTAG\nv \"c\"\n", {noFactory, shortSet});
    EXPECT_EQ(shortObj.Got, "c");

    // Sets registered with the file are found in the project list.
    EXPECT_NE(std::find(FileSetList().begin(), FileSetList().end(), longSet), FileSetList().end());
}

// Four sections of one tag line and 23 keys, plus four stray lines, make 100 lines. The callback
// runs once per section line, the unknown one included, with that line's 1-based number (1, 25,
// 49, 73) and the total.
TEST(FileSetReading, ProgressAtEverySectionLine)
{
    std::string text;
    for (int s = 0; s < 4; ++s) {
        text += s == 2 ? "DWUNKNOWN\n" : "DWPROBE\n";
        for (int k = 0; k < 23; ++k)
            text += "num 1\n";
    }
    text += "x\nx\nx\nx\n";
    TLineReader in(text);
    ASSERT_EQ(in.LineCount(), 100);
    std::vector<int> consumed;
    LoadSections(in, {ProbeSet()}, [&](int done, int count) {
        EXPECT_EQ(count, 100);
        consumed.push_back(done);
    });
    EXPECT_EQ(consumed, (std::vector<int>{1, 25, 49, 73}));
}

// The count key writes its value, then exactly that many members, then the next entry.
TEST(FileSetFamilies, CountKeyWritesExactlyItsMembers)
{
    TProbe p;
    for (int i = 0; i < 10; ++i)
        p.Items[i] = 100 + i;
    p.Qty = 3;
    const std::string s = Save(p);
    EXPECT_NE(s.find("itemQty 3\nitem0 100\nitem1 101\nitem2 102\nabcdefghijklmnop"),
              std::string::npos)
        << s;
    // The getter saw the index of its own member.
    EXPECT_EQ(p.Log, (std::vector<std::string>{"get item 0", "get item 1", "get item 2"}));

    // Another object with more members writes its own, whatever came before.
    TProbe q;
    // Enabling goes by each object's own count: five members here, although the last save wrote
    // three.
    q.Qty = 5;
    EXPECT_NE(Save(q).find("item4 0\nabcdefghijklmnop"), std::string::npos);

    // Reading applies every member present, enabled or not.
    std::string text = "DWPROBE\nitemQty 1\n";
    for (int i = 9; i >= 0; --i)
        text += "item" + std::string(1, char('0' + i)) + " " + std::string(1, char('0' + i)) + "\n";
    TProbe *r = Load(text);
    ASSERT_NE(r, nullptr);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(r->Items[i], i);
    // Item 9 comes first in the text, so its setter logs first.
    EXPECT_EQ(r->Log.front(), "set item 9");
}

// ValueCopy goes through every entry, ignoring which members the count enables for writing.
TEST(FileSetCopy, ValueCopyCopiesEveryEntry)
{
    TProbe src;
    ASSERT_NE(Load(HandWritten), nullptr);
    src = *Probes().back();
    // Cleared so that any Log entries in dest below can only come from the copy itself.
    src.Log.clear();
    for (int i = 0; i < 10; ++i)
        src.Items[i] = i * 3;
    src.Qty = 1; // members 1..9 are disabled for writing, but are still copied
    TProbe dest;
    ProbeSet()->ValueCopy(&dest, &src);
    EXPECT_EQ(dest.Num, src.Num);
    EXPECT_EQ(dest.Real, src.Real);
    EXPECT_EQ(dest.Color, src.Color);
    EXPECT_EQ(dest.Text, src.Text);
    EXPECT_EQ(dest.Font, src.Font);
    EXPECT_EQ(dest.Mode, src.Mode);
    EXPECT_EQ(dest.Long, src.Long);
    EXPECT_EQ(dest.Qty, 1);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(dest.Items[i], i * 3);
    ASSERT_GE(dest.Log.size(), 2u);
    EXPECT_EQ(dest.Log[0], "x");
    EXPECT_EQ(dest.Log[1], "y");
    // The copy leaves the global CopySource null once it is done.
    EXPECT_EQ(CopySource, nullptr);
}

// A settings set is bound to one fixed object. It is listed in SettingSetList but not in
// FileSetList, and it is written and read without a factory.
TEST(FileSetSettings, BoundObjectIsWrittenAndRead)
{
    struct TOpts : TFileObject {
        std::string Lang = "nn";
        int Mode = 0;
        bool Auto = false;
    };
    static TOpts opts;
    const std::size_t before = SettingSetList().size();
    TSLSet *set = TSLSet::Create("DWGLOBALTEST", &opts);
    TFLEString::Create("language", FieldGetter<TOpts>(&TOpts::Lang),
                       FieldSetter<TOpts>(&TOpts::Lang));
    TFLEEnum::Create("decimalSeparator", {"system", "point", "komma"},
                     FieldGetter<TOpts>(&TOpts::Mode), FieldSetter<TOpts>(&TOpts::Mode));
    TFLEBool::Create("autoLoadProject", FieldGetter<TOpts>(&TOpts::Auto),
                     FieldSetter<TOpts>(&TOpts::Auto));
    ASSERT_EQ(SettingSetList().size(), before + 1);
    EXPECT_EQ(SettingSetList().back(), set);
    EXPECT_EQ(std::find(FileSetList().begin(), FileSetList().end(), set), FileSetList().end());

    opts.Lang = "en";
    opts.Mode = 2;
    opts.Auto = true;
    const std::string text = SettingSetsText();
    EXPECT_NE(text.find("DWGLOBALTEST\nlanguage \"en\"\ndecimalSeparator komma\n"
                        "autoLoadProject true\n"),
              std::string::npos)
        << text;

    // Resetting to defaults shows which fields the read text sets: the missing decimalSeparator
    // stays 0.
    opts = TOpts();
    // The settings reader skips a stray line and reads CRLF lines the same way as the section
    // reader.
    TLineReader in("stray\nDWGLOBALTEST\r\nlanguage \"zh\"\r\nautoLoadProject true\r\n");
    LoadSettingSets(in);
    EXPECT_EQ(opts.Lang, "zh");
    EXPECT_EQ(opts.Mode, 0);
    EXPECT_TRUE(opts.Auto);
}

// Each entry created joins the set created most recently before it, whatever set is created after.
TEST(FileSetDeclaring, EntriesJoinTheSectionCreatedLast)
{
    TFLSet *a = TFLSet::Create("DWDECLA");
    TFLEInteger *one = TFLEInteger::Create("one");
    TFLSet *b = TFLSet::Create("DWDECLB");
    TFLEBool *two = TFLEBool::Create("two");
    ASSERT_EQ(a->Entries.size(), 1u);
    ASSERT_EQ(b->Entries.size(), 1u);
    EXPECT_EQ(a->Entries[0].get(), one);
    EXPECT_EQ(b->Entries[0].get(), two);
    // A new entry starts enabled, with index 0 and not part of an indexed family.
    EXPECT_TRUE(two->Enabled);
    EXPECT_EQ(two->Index, 0);
    EXPECT_FALSE(two->Indexed);

    // Unbound accessors write the key alone and ignore values.
    struct TEmpty : TFileObject {
    };
    TEmpty obj;
    // An entry made without accessors writes its key alone, and a null object writes no text at
    // all.
    EXPECT_EQ(SectionText(*a, &obj), "DWDECLA\none\n");
    EXPECT_EQ(SectionText(*a, nullptr), "");
    // LoadValue applies to the global CurrentFileObject, so it is set first; with no setter the
    // value is refused.
    CurrentFileObject = &obj;
    EXPECT_FALSE(one->LoadValue("5"));
}

// Instruments are widgets with TFileObject as their second base: the
// accessors must reach the right object through the adjusted pointer.
TEST(FileSetDeclaring, AccessorsOnASecondBase)
{
    struct TWidgetLike {
        virtual ~TWidgetLike() = default;
        long Pad[4] = {1, 2, 3, 4};
    };
    struct TBase : TWidgetLike, TFileObject {
        int Width = 0;
        int GetWidth() const { return Width; }
        void SetWidth(int w) { Width = w < 0 ? 0 : w; }
    };
    struct TGauge : TBase {
        std::string Name;
    };
    TFLSet *set = TFLSet::Create("DWGAUGE");
    // Member functions of TBase are used through accessors typed for TGauge.
    TFLEInteger::Create("width", GetterOf<TGauge>(&TBase::GetWidth),
                        SetterOf<TGauge>(&TBase::SetWidth));
    TFLEString::Create("denom", FieldGetter<TGauge>(&TGauge::Name),
                       FieldSetter<TGauge>(&TGauge::Name));
    TGauge a;
    a.Width = 40;
    a.Name = "n";
    TFileObject *obj = &a;
    // TWidgetLike comes first, so the TFileObject base sits at another address than the object.
    // The accessors must undo this offset.
    ASSERT_NE(static_cast<void *>(obj), static_cast<void *>(&a));
    EXPECT_EQ(SectionText(*set, obj), "DWGAUGE\nwidth 40\ndenom \"n\"\n");
    TGauge b;
    set->ValueCopy(&b, &a);
    EXPECT_EQ(b.Width, 40);
    EXPECT_EQ(b.Name, "n");
    CurrentFileObject = &b;
    int expected = 0;
    // LoadEntry takes a whole line. SetWidth clamps -3 to 0, and the int passed in rises from 0 to
    // 1.
    set->LoadEntry("width -3", expected);
    EXPECT_EQ(b.Width, 0);
    EXPECT_EQ(expected, 1);
}
