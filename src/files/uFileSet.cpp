/*
 * Implements the section registry and the typed key entries declared in the header. Declaring a
 * section stores it in one owning list and in one of two lookup lists, and makes it the
 * DefiningSet to which each entry kind's Create appends. Saving writes the tag and one key line
 * per enabled entry from CurrentFileObject. Loading scans for section lines, picks a set by tag
 * prefix and hands the following key lines to its entries, which parse the value and call the
 * bound setter. Value copies run the same entries with CopySource and CopyDest published in the
 * shared globals.
 */
#include "files/uFileSet.h"

#include "core/uNumText.h"
#include "files/uPaths.h"

#include <charconv>
#include <stdexcept>

// Null until the first Create; AddToDefiningSet refuses entries while it is null.
TFLSet *DefiningSet = nullptr;

namespace
{

// Owner of every declared section; the two lists only look at them.
std::vector<std::unique_ptr<TFLSet>> &AllSets()
{
    // Function-local statics are built on first use, so sections declared from other files' static
    // initialisers find the lists ready whatever the initialisation order.
    static std::vector<std::unique_ptr<TFLSet>> sets;
    return sets;
}

std::vector<TFLSet *> &FileSets()
{
    static std::vector<TFLSet *> sets;
    return sets;
}

std::vector<TFLSet *> &SettingSets()
{
    static std::vector<TFLSet *> sets;
    return sets;
}

std::string IntText(int v)
{
    // Sixteen characters hold any 32-bit int, e.g. the eleven of -2147483648; to_chars writes no
    // terminator, so the string ends at r.ptr.
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

char LowerAscii(char c)
{
    // Only ASCII A to Z are folded; every other byte compares as it is.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

// Scans an optional "-" and one or more digits from position i; i ends on the
// first other character. Empty when there is no digit.
std::string_view ScanSignedDigits(std::string_view s, std::size_t &i)
{
    // For "x=-12 y=3" with i = 2 this returns "-12" and leaves i at 5, on the blank.
    const std::size_t start = i;
    // A minus with no digit after it still moves i on but yields an empty view, which the callers
    // treat as a failed parse.
    if (i < s.size() && s[i] == '-')
        ++i;
    const std::size_t digits = i;
    while (i < s.size() && IsDigit(s[i]))
        ++i;
    if (i == digits)
        return {};
    return s.substr(start, i - start);
}

// The text after `label` up to the next blank or the end; false when the
// label does not occur.
bool LabelValue(std::string_view s, std::string_view label, std::string_view &value)
{
    // The first occurrence anywhere in the text counts, so the parts may come in any order.
    const std::size_t p = s.find(label);
    if (p == std::string_view::npos)
        return false;
    const std::size_t start = p + label.size();
    // Without a following blank the value runs to the end, e.g. a trailing "size=12" gives "12".
    const std::size_t end = s.find(' ', start);
    value = s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    return true;
}

// A CR or LF would start a new line in the file: it is written as a blank.
std::string OneLine(std::string_view s)
{
    std::string r(s);
    for (char &c : r)
        if (c == '\r' || c == '\n')
            c = ' ';
    return r;
}

template <class Kind> Kind *AddToDefiningSet(std::unique_ptr<Kind> entry)
{
    // An entry needs a section to belong to; the exception stops a misordered declaration at
    // start-up rather than dropping the entry.
    if (!DefiningSet)
        throw std::logic_error("file entry declared before any section");
    return DefiningSet->Add(std::move(entry));
}

} // namespace

// --- entries ----------------------------------------------------------------

TFLEintrag::TFLEintrag(std::string_view key) : FKey(FirstChars(key, FLMaxKeyLength)) {}

std::string FLIndexedKey(std::string_view word, int index)
{
    // E.g. word "volt" and index 3 give the key "volt3"; a negative index keeps its minus sign.
    return std::string(word) + IntText(index);
}

TFLEInteger *TFLEInteger::Create(std::string_view key, TGetter<int> get, TSetter<int> set)
{
    return AddToDefiningSet(std::make_unique<TFLEInteger>(key, std::move(get), std::move(set)));
}

std::string TFLEInteger::GetValueString()
{
    int v = 0;
    // An unbound getter or a missing CurrentFileObject gives an empty value text, and such a line
    // changes nothing when it is read back.
    return Fetch(v) ? IntText(v) : std::string();
}

bool TFLEInteger::LoadValue(std::string_view valueText)
{
    bool ok = false;
    const int v = StrToIntStrict(valueText, ok);
    // When the parse reports failure, Store is not reached and the object keeps its value.
    return ok && Store(v);
}

TFLEReal *TFLEReal::Create(std::string_view key, TGetter<double> get, TSetter<double> set)
{
    return AddToDefiningSet(std::make_unique<TFLEReal>(key, std::move(get), std::move(set)));
}

std::string TFLEReal::GetValueString()
{
    double v = 0;
    return Fetch(v) ? FloatToStrComma(v) : std::string();
}

bool TFLEReal::LoadValue(std::string_view valueText)
{
    bool ok = false;
    const double v = StrToFloatChk(valueText, ok);
    return ok && Store(v);
}

TFLEBool *TFLEBool::Create(std::string_view key, TGetter<bool> get, TSetter<bool> set)
{
    return AddToDefiningSet(std::make_unique<TFLEBool>(key, std::move(get), std::move(set)));
}

std::string TFLEBool::GetValueString()
{
    bool v = false;
    return Fetch(v) ? BoolToStrTF(v) : std::string();
}

bool TFLEBool::LoadValue(std::string_view valueText)
{
    bool ok = false;
    const bool v = StrToBoolChk(valueText, ok);
    return ok && Store(v);
}

TFLEColor *TFLEColor::Create(std::string_view key, TGetter<TColor> get, TSetter<TColor> set)
{
    return AddToDefiningSet(std::make_unique<TFLEColor>(key, std::move(get), std::move(set)));
}

std::string TFLEColor::GetValueString()
{
    TColor v = 0;
    return Fetch(v) ? IntToHex8Str(v) : std::string();
}

bool TFLEColor::LoadValue(std::string_view valueText)
{
    bool ok = false;
    const int v = StrToIntChk(valueText, ok);
    // The int's bit pattern is kept through the unsigned 32-bit conversion to TColor.
    return ok && Store(static_cast<TColor>(static_cast<std::uint32_t>(v)));
}

TFLEString *TFLEString::Create(std::string_view key, TGetter<std::string> get,
                               TSetter<std::string> set)
{
    return AddToDefiningSet(std::make_unique<TFLEString>(key, std::move(get), std::move(set)));
}

std::string TFLEString::GetValueString()
{
    std::string v;
    if (!Fetch(v))
        return {};
    return '"' + OneLine(v) + '"';
}

bool TFLEString::LoadValue(std::string_view valueText)
{
    // The text must begin and end with a quote: "ab" in quotes gives ab, while ab or a text with
    // only an opening quote gives false and calls no setter.
    if (valueText.empty() || valueText.front() != '"' || valueText.back() != '"')
        return false;
    // A lone double quote is both the first and the last one: the empty text.
    const std::string v = valueText.size() < 2
                              ? std::string()
                              : std::string(valueText.substr(1, valueText.size() - 2));
    return Store(v);
}

TFLEFont *TFLEFont::Create(std::string_view key, TGetter<TDWFont> get, TSetter<TDWFont> set)
{
    return AddToDefiningSet(std::make_unique<TFLEFont>(key, std::move(get), std::move(set)));
}

std::string TFLEFont::FontText(const TDWFont &font)
{
    std::string s = "name=\"" + OneLine(font.Name) + "\" size=" + IntText(font.Size) +
                    " color=" + IntToHex8Str(font.Color);
    static constexpr struct {
        int Bit;
        const char *Word;
    } styles[] = {{fsBold, "bold"},
                  {fsItalic, "italic"},
                  {fsStrikeOut, "strikeout"},
                  {fsUnderline, "underline"}};
    // E.g. Bold and Underline set give " style=bold,underline"; with no style bit the style part
    // is left out.
    bool first = true;
    for (const auto &st : styles) {
        if ((font.Style & st.Bit) == 0)
            continue;
        s += first ? " style=" : ",";
        s += st.Word;
        first = false;
    }
    return s;
}

TDWFont TFLEFont::ParseFont(std::string_view s)
{
    TDWFont font;
    font.Color = clDefault; // as every other part, a missing colour is the default
    const std::size_t n = s.find("name=\"");
    if (n != std::string_view::npos) {
        // Six is the length of name=" so start is the first name character; an empty name between
        // adjacent quotes keeps the default name.
        const std::size_t start = n + 6;
        const std::size_t end = s.find('"', start);
        if (end != std::string_view::npos && end > start)
            font.Name = std::string(s.substr(start, end - start));
    }
    std::string_view part;
    // Each part is applied only when it parses, so a bad size keeps the default size while the
    // other parts still apply.
    if (LabelValue(s, "size=", part)) {
        bool ok = false;
        const int v = StrToIntStrict(part, ok);
        if (ok)
            font.Size = v;
    }
    if (LabelValue(s, "color=", part)) {
        bool ok = false;
        const int v = StrToIntChk(part, ok);
        if (ok)
            font.Color = static_cast<TColor>(static_cast<std::uint32_t>(v));
    }
    // Style words are found as substrings in any order, so "underline,bold" sets both bits as
    // well.
    if (LabelValue(s, "style=", part)) {
        if (part.find("bold") != std::string_view::npos)
            font.Style |= fsBold;
        if (part.find("italic") != std::string_view::npos)
            font.Style |= fsItalic;
        if (part.find("strikeout") != std::string_view::npos)
            font.Style |= fsStrikeOut;
        if (part.find("underline") != std::string_view::npos)
            font.Style |= fsUnderline;
    }
    return font;
}

std::string TFLEFont::GetValueString()
{
    TDWFont font;
    return Fetch(font) ? FontText(font) : std::string();
}

bool TFLEFont::LoadValue(std::string_view valueText)
{
    // The result is Store's, so it is false only when the setter or CurrentFileObject is missing.
    return Store(ParseFont(valueText));
}

TFLEEnum *TFLEEnum::Create(std::string_view key, std::vector<std::string> names, TGetter<int> get,
                           TSetter<int> set)
{
    return AddToDefiningSet(
        std::make_unique<TFLEEnum>(key, std::move(names), std::move(get), std::move(set)));
}

std::string TFLEEnum::GetValueString()
{
    int v = 0;
    // A negative or too large index gives an empty value text, which reading skips.
    if (!Fetch(v) || v < 0 || static_cast<std::size_t>(v) >= Names.size())
        return {};
    return OneLine(Names[static_cast<std::size_t>(v)]);
}

bool TFLEEnum::LoadValue(std::string_view valueText)
{
    // The first name equal without regard to case wins and its position is stored, e.g. names
    // {"off","on"} and text "ON" store 1.
    for (std::size_t i = 0; i < Names.size(); ++i)
        if (EqualIgnoreCase(Names[i], valueText))
            return Store(static_cast<int>(i));
    return false;
}

TFLEIntXY *TFLEIntXY::Create(std::string_view key, TGetter<int> getX, TSetter<int> setX,
                             TGetter<int> getY, TSetter<int> setY)
{
    return AddToDefiningSet(std::make_unique<TFLEIntXY>(key, std::move(getX), std::move(setX),
                                                        std::move(getY), std::move(setY)));
}

std::string TFLEIntXY::GetValueString()
{
    if (!GetX || !GetY || !CurrentFileObject)
        return {};
    // EEIndex is set again before every accessor call, so each call sees this entry's Index
    // whatever the previous call left in the shared global.
    SelectIndex();
    const int x = GetX(CurrentFileObject);
    SelectIndex();
    const int y = GetY(CurrentFileObject);
    return "x=" + IntText(x) + " y=" + IntText(y);
}

bool TFLEIntXY::LoadValue(std::string_view s)
{
    // For "x=5 y=-7": X is "5" with i on the blank, that character is stepped over unchecked, s[i]
    // must be 'y', i moves past "y" and the next character, and Y is "-7".
    if (s.substr(0, 2) != "x=")
        return false;
    std::size_t i = 2;
    const std::string_view xText = ScanSignedDigits(s, i);
    if (xText.empty())
        return false;
    ++i; // the separator after X
    if (i >= s.size() || s[i] != 'y')
        return false;
    i += 2; // "y" and the character after it
    // When i equals the size here, ScanSignedDigits returns an empty view and the parse fails.
    if (i > s.size())
        return false;
    const std::string_view yText = ScanSignedDigits(s, i);
    if (yText.empty())
        return false;
    bool okX = false;
    bool okY = false;
    const int x = StrToIntStrict(xText, okX);
    const int y = StrToIntStrict(yText, okY);
    // Nothing is set unless both numbers parse, so a half-read line never changes X alone.
    if (!okX || !okY || !SetX || !SetY || !CurrentFileObject)
        return false;
    SelectIndex();
    SetX(CurrentFileObject, x);
    SelectIndex();
    SetY(CurrentFileObject, y);
    return true;
}

void TFLEIntXY::ValueCopy()
{
    // All four accessors are required; a partly bound entry copies nothing.
    if (!GetX || !GetY || !SetX || !SetY || !CopySource || !CopyDest)
        return;
    SelectIndex();
    const int x = GetX(CopySource);
    SelectIndex();
    const int y = GetY(CopySource);
    SelectIndex();
    SetX(CopyDest, x);
    SelectIndex();
    SetY(CopyDest, y);
}

void TFLFamily::EnableFirst(int n)
{
    // An n of 0 or less disables every member; an n beyond the member count enables all of them.
    for (std::size_t i = 0; i < Members.size(); ++i)
        Members[i]->Enabled = n > 0 && i < static_cast<std::size_t>(n);
}

// --- sections ---------------------------------------------------------------

const std::vector<TFLSet *> &FileSetList()
{
    return FileSets();
}

const std::vector<TFLSet *> &SettingSetList()
{
    return SettingSets();
}

TFLSet *TFLSet::Create(std::string_view tag, TFactory factory)
{
    // make_unique cannot reach the protected constructor, so the set is built with new and handed
    // to a unique_ptr at once.
    std::unique_ptr<TFLSet> set(new TFLSet());
    set->SetTag(tag);
    set->Factory = std::move(factory);
    TFLSet *p = set.get();
    // AllSets keeps ownership until the process ends, so the raw pointers in the lookup lists and
    // in DefiningSet stay valid.
    AllSets().push_back(std::move(set));
    FileSets().push_back(p);
    // From here on every entry Create appends to this set, until the next section is declared.
    DefiningSet = p;
    return p;
}

TSLSet *TSLSet::Create(std::string_view tag, TFileObject *boundObject)
{
    std::unique_ptr<TSLSet> set(new TSLSet());
    set->SetTag(tag);
    set->BoundObject = boundObject;
    TSLSet *p = set.get();
    AllSets().push_back(std::move(set));
    SettingSets().push_back(p);
    DefiningSet = p;
    return p;
}

void TFLSet::SetTag(std::string_view tag)
{
    FTag = FirstChars(tag, FLMaxKeyLength);
}

TFileObject *TFLSet::LoadTarget()
{
    // Without a factory the target is null and LoadSet reads past the section's key lines without
    // applying them.
    return Factory ? Factory() : nullptr;
}

void TFLSet::SaveSet(TLineWriter &out)
{
    if (!CurrentFileObject)
        return;
    out.WriteLine(FTag);
    // Entries are looked at one by one: a count key's getter enables or
    // disables the members of its family that follow it.
    for (std::size_t i = 0; i < Entries.size(); ++i) {
        TFLEintrag &e = *Entries[i];
        if (!e.Enabled)
            continue;
        std::string line = e.Key();
        line += ' ';
        line += e.GetValueString();
        out.WriteLine(line);
    }
}

void TFLSet::LoadSet(TLineReader &in)
{
    // CurrentFileObject keeps pointing at the loaded object after the section ends.
    CurrentFileObject = LoadTarget();
    // Keys are expected from entry 0; LoadEntry moves this on, so keys in declared order are found
    // without a search.
    int expected = 0;
    std::string_view line;
    while (in.ReadLine(line)) {
        if (line.empty())
            continue;
        if (IsSectionLine(line)) {
            // The next section line is handed back so that the loop in LoadSections reads it and
            // picks its set.
            in.UnreadLine();
            break;
        }
        // Without a target the key lines are still consumed, so they are not taken for lines of
        // another section.
        if (CurrentFileObject)
            LoadEntry(line, expected);
    }
}

namespace
{
// The line begins with the key followed directly by a blank.
bool KeyStartsLine(std::string_view line, const std::string &key)
{
    // The blank right after the key rules out a longer key, e.g. key "x" does not match "xy 3".
    return line.size() > key.size() && line[key.size()] == ' ' &&
           line.compare(0, key.size(), key) == 0;
}
} // namespace

void TFLSet::LoadEntry(std::string_view line, int &expected)
{
    const int count = static_cast<int>(Entries.size());
    int found = -1;
    // Trying the expected entry first costs one compare per line for a file in declared order;
    // otherwise the first matching entry from the start is taken.
    if (expected >= 0 && expected < count &&
        KeyStartsLine(line, Entries[static_cast<std::size_t>(expected)]->Key()))
        found = expected;
    else
        for (int i = 0; i < count; ++i)
            if (KeyStartsLine(line, Entries[static_cast<std::size_t>(i)]->Key())) {
                found = i;
                break;
            }
    if (found < 0)
        return;
    // Later lines are expected after the entry just found, even when the search found it.
    expected = found + 1;
    TFLEintrag &e = *Entries[static_cast<std::size_t>(found)];
    // The value starts after the key and its blank; an empty value calls no setter, so the object
    // keeps its current value.
    const std::string_view value = line.substr(e.Key().size() + 1);
    if (!value.empty())
        e.LoadValue(value);
}

void TFLSet::ValueCopy(TFileObject *dest, TFileObject *source)
{
    if (!dest || !source)
        return;
    // The entries read the pair from these globals; clearing them afterwards makes any later entry
    // copy return without copying.
    CopySource = source;
    CopyDest = dest;
    // Disabled entries are copied too; Enabled governs only writing.
    for (std::size_t i = 0; i < Entries.size(); ++i)
        Entries[i]->ValueCopy();
    CopySource = nullptr;
    CopyDest = nullptr;
}

void TSLSet::SaveSet(TLineWriter &out)
{
    // The bound object replaces whatever CurrentFileObject held, so a settings section needs no
    // caller to set it.
    CurrentFileObject = BoundObject;
    TFLSet::SaveSet(out);
}

// --- reading and writing whole files -----------------------------------------

TFLSet *FindSectionSet(std::string_view line, const std::vector<TFLSet *> &sets)
{
    for (TFLSet *set : sets) {
        const std::string &tag = set->Tag();
        // An empty tag never matches; among tags that are prefixes of one another the first
        // declared wins, e.g. "DWLED" declared before "DWLEDBAR" takes both lines.
        if (!tag.empty() && line.substr(0, tag.size()) == tag)
            return set;
    }
    return nullptr;
}

void LoadSections(TLineReader &in, const std::vector<TFLSet *> &sets,
                  const TSectionProgress &progress, const std::atomic<bool> *stop)
{
    std::string_view line;
    while (in.ReadLine(line)) {
        // Lines before the first section and the key lines of an unrecognised section are passed
        // over here; LoadSet consumes the key lines of a recognised one.
        if (!IsSectionLine(line))
            continue;
        // The flag is looked at only on a section line, so a section already begun is always read
        // to its end.
        if (stop && stop->load(std::memory_order_relaxed))
            return;
        if (progress)
            progress(in.LineIndex(), in.LineCount());
        if (TFLSet *set = FindSectionSet(line, sets))
            set->LoadSet(in);
    }
}

void LoadSectionsFromText(std::string_view text, const std::vector<TFLSet *> &sets)
{
    TLineReader in(text);
    LoadSections(in, sets);
}

bool LoadSectionsFromFile(const std::string &fileName, const std::vector<TFLSet *> &sets)
{
    TLineReader in;
    // False only when the reader cannot open the file; a file without any known section still
    // gives true.
    if (!in.OpenFile(fileName))
        return false;
    LoadSections(in, sets);
    return true;
}

std::string SectionText(TFLSet &set, TFileObject *obj)
{
    TLineWriter out;
    // CurrentFileObject is left pointing at obj once the text is made.
    CurrentFileObject = obj;
    set.SaveSet(out);
    return out.TakeText();
}

void SaveSettingSets(TLineWriter &out)
{
    for (TFLSet *set : SettingSets())
        set->SaveSet(out);
}

std::string SettingSetsText()
{
    TLineWriter out;
    SaveSettingSets(out);
    return out.TakeText();
}

void LoadSettingSets(TLineReader &in)
{
    LoadSections(in, SettingSets());
}
