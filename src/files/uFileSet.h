#pragma once
// Sections and typed key entries of project and settings files.
//
// Every class whose objects are stored declares one section at start-up: a
// tag, a factory for the object a loaded section goes into, and the ordered
// key entries, each bound to a getter and a setter of the class. The same
// declaration writes an object's section, reads a section into an object and
// copies every stored value from one object to another of the class.
//
// Text format: one item per line. A section line is the tag alone (every tag
// begins with "DW"; a line is a section line exactly when it begins with
// "D"). A key line is the key, one blank and the value text. Lines are
// written without trailing characters below code 33 and end with LF.
//
// Declaring, from a class's set-up (GUI thread, once):
//     TFLSet *set = TFLSet::Create("DWLED", [] { return MakeLed(); });
//     TFLEBool::Create("disabled", GetterOf<TDWled>(&TDWElement::GetDisabled),
//                      SetterOf<TDWled>(&TDWElement::SetDisabled));
//     ...
// Entries append themselves to the section created last (DefiningSet).
//
// Everything here runs on the GUI thread and is not re-entrant: a getter or
// setter must not start another save, load or copy.

#include "core/uTypes.h"
#include "files/uFileObject.h"
#include "files/uLineIO.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int FLMaxKeyLength = 16; // keys and tags, in characters

// Base of every key entry.
class TFLEintrag
{
public:
    explicit TFLEintrag(std::string_view key);
    virtual ~TFLEintrag() = default;
    TFLEintrag(const TFLEintrag &) = delete;
    TFLEintrag &operator=(const TFLEintrag &) = delete;

    // The key, cut to its first 16 characters.
    const std::string &Key() const { return FKey; }

    int Index = 0;        // index of a family member, published in EEIndex
    bool Indexed = false; // member of an indexed family
    bool Enabled = true;  // written only when set; class-wide, not per object

    // Value text of the entry for CurrentFileObject.
    virtual std::string GetValueString() { return {}; }
    // Applies a value text to CurrentFileObject when it is acceptable for the
    // kind; an unacceptable text calls no setter. True when applied.
    virtual bool LoadValue(std::string_view valueText)
    {
        (void)valueText;
        return false;
    }
    // Copies the value from CopySource to CopyDest.
    virtual void ValueCopy() {}

protected:
    // EEIndex := Index, right before every getter or setter call.
    void SelectIndex() const { EEIndex = Index; }

private:
    std::string FKey;
};

// An entry with one getter and one setter of value type T.
template <typename T> class TFLEValue : public TFLEintrag
{
public:
    TFLEValue(std::string_view key, TGetter<T> get, TSetter<T> set)
        : TFLEintrag(key), Get(std::move(get)), Set(std::move(set))
    {
    }

    void ValueCopy() override
    {
        if (!Get || !Set || !CopySource || !CopyDest)
            return;
        SelectIndex();
        const T v = Get(CopySource);
        SelectIndex();
        Set(CopyDest, v);
    }

    TGetter<T> Get;
    TSetter<T> Set;

protected:
    // The getter's value for CurrentFileObject; false when unbound.
    bool Fetch(T &v)
    {
        if (!Get || !CurrentFileObject)
            return false;
        SelectIndex();
        v = Get(CurrentFileObject);
        return true;
    }
    bool Store(const T &v)
    {
        if (!Set || !CurrentFileObject)
            return false;
        SelectIndex();
        Set(CurrentFileObject, v);
        return true;
    }
};

// Signed 32-bit integer: "-" and decimal digits.
class TFLEInteger : public TFLEValue<int>
{
public:
    using TFLEValue::TFLEValue;
    static TFLEInteger *Create(std::string_view key, TGetter<int> get = {}, TSetter<int> set = {});
    std::string GetValueString() override;
    bool LoadValue(std::string_view valueText) override;
};

// Double: general text with "," as separator; read with "," or ".".
class TFLEReal : public TFLEValue<double>
{
public:
    using TFLEValue::TFLEValue;
    static TFLEReal *Create(std::string_view key, TGetter<double> get = {},
                            TSetter<double> set = {});
    std::string GetValueString() override;
    bool LoadValue(std::string_view valueText) override;
};

// Boolean: "true" / "false"; read by the beginning of the text, case counts.
class TFLEBool : public TFLEValue<bool>
{
public:
    using TFLEValue::TFLEValue;
    static TFLEBool *Create(std::string_view key, TGetter<bool> get = {}, TSetter<bool> set = {});
    std::string GetValueString() override;
    bool LoadValue(std::string_view valueText) override;
};

// Colour: "$" and eight upper-case hex digits; read as "$hex" or decimal.
class TFLEColor : public TFLEValue<TColor>
{
public:
    using TFLEValue::TFLEValue;
    static TFLEColor *Create(std::string_view key, TGetter<TColor> get = {},
                             TSetter<TColor> set = {});
    std::string GetValueString() override;
    bool LoadValue(std::string_view valueText) override;
};

// Text between two double quotes, no escaping. A CR or LF in the text is
// written as a blank; a double quote is written as it is (the reader takes
// everything between the first and the last quote).
class TFLEString : public TFLEValue<std::string>
{
public:
    using TFLEValue::TFLEValue;
    static TFLEString *Create(std::string_view key, TGetter<std::string> get = {},
                              TSetter<std::string> set = {});
    std::string GetValueString() override;
    bool LoadValue(std::string_view valueText) override;
};

// Font: name="..." size=N color=$XXXXXXXX [style=bold,italic,strikeout,underline]
class TFLEFont : public TFLEValue<TDWFont>
{
public:
    using TFLEValue::TFLEValue;
    static TFLEFont *Create(std::string_view key, TGetter<TDWFont> get = {},
                            TSetter<TDWFont> set = {});
    std::string GetValueString() override;
    // Applied even when no part is recognised (a default font then).
    bool LoadValue(std::string_view valueText) override;

    static std::string FontText(const TDWFont &font);
    // A default font with every recognised part of the text applied.
    static TDWFont ParseFont(std::string_view valueText);
};

// Index into Names, written as the name; read by name, case ignored.
class TFLEEnum : public TFLEValue<int>
{
public:
    TFLEEnum(std::string_view key, std::vector<std::string> names, TGetter<int> get,
             TSetter<int> set)
        : TFLEValue(key, std::move(get), std::move(set)), Names(std::move(names))
    {
    }
    static TFLEEnum *Create(std::string_view key, std::vector<std::string> names = {},
                            TGetter<int> get = {}, TSetter<int> set = {});
    std::string GetValueString() override;
    bool LoadValue(std::string_view valueText) override;

    std::vector<std::string> Names;
};

// Two integers X and Y: "x=X y=Y".
class TFLEIntXY : public TFLEintrag
{
public:
    TFLEIntXY(std::string_view key, TGetter<int> getX, TSetter<int> setX, TGetter<int> getY,
              TSetter<int> setY)
        : TFLEintrag(key), GetX(std::move(getX)), SetX(std::move(setX)), GetY(std::move(getY)),
          SetY(std::move(setY))
    {
    }
    static TFLEIntXY *Create(std::string_view key, TGetter<int> getX = {}, TSetter<int> setX = {},
                             TGetter<int> getY = {}, TSetter<int> setY = {});
    std::string GetValueString() override;
    bool LoadValue(std::string_view valueText) override;
    void ValueCopy() override;

    TGetter<int> GetX;
    TSetter<int> SetX;
    TGetter<int> GetY;
    TSetter<int> SetY;
};

// The members of an indexed family (keys "word0", "word1", ...), in order.
// The count key's getter and setter call EnableFirst, so that an object's
// section carries exactly its own members.
class TFLFamily
{
public:
    std::vector<TFLEintrag *> Members;

    // Enabled on the first n members, cleared on the rest.
    void EnableFirst(int n);
};

// Creates one entry of Kind per index first..last in the DefiningSet: key =
// word followed by the decimal index, Index = that index, Indexed set; every
// member gets the same accessors (the getter and setter read EEIndex).
template <class Kind, class... Accessors>
TFLFamily CreateFamily(std::string_view word, int first, int last, const Accessors &...accessors);

// One declared section.
class TFLSet
{
public:
    using TFactory = std::function<TFileObject *()>;

    // Declares a section of a project file: appends it to FileSetList and makes
    // it the DefiningSet. The set lives until the process ends.
    static TFLSet *Create(std::string_view tag = {}, TFactory factory = {});
    virtual ~TFLSet() = default;
    TFLSet(const TFLSet &) = delete;
    TFLSet &operator=(const TFLSet &) = delete;

    const std::string &Tag() const { return FTag; }
    void SetTag(std::string_view tag); // cut to its first 16 characters

    // The entries in the order their keys are written (owned by the set).
    std::vector<std::unique_ptr<TFLEintrag>> Entries;
    // Makes or returns the object a section read from a file goes into.
    TFactory Factory;

    // Appends an entry; the kinds' Create add to the DefiningSet this way.
    template <class Kind> Kind *Add(std::unique_ptr<Kind> entry)
    {
        Kind *e = entry.get();
        Entries.push_back(std::move(entry));
        return e;
    }

    // The object a loaded section goes into: Factory's result (none when
    // there is no factory; the section's key lines are then skipped).
    virtual TFileObject *LoadTarget();
    // Writes the tag line and the key line of every enabled entry for
    // CurrentFileObject (nothing when it is not set).
    virtual void SaveSet(TLineWriter &out);
    // Reads the key lines that follow a section line into LoadTarget(); stops
    // at the end or hands the next section line back to the reader.
    virtual void LoadSet(TLineReader &in);
    // Applies one key line to CurrentFileObject; `expected` is the position of
    // the entry expected next and is updated. Unknown keys are ignored.
    void LoadEntry(std::string_view line, int &expected);
    // Copies the value of every entry, enabled or not, from source to dest.
    void ValueCopy(TFileObject *dest, TFileObject *source);

protected:
    TFLSet() = default;

private:
    std::string FTag;
};

// A section of the settings file: always written from and read into
// BoundObject.
class TSLSet : public TFLSet
{
public:
    // Appends the section to SettingSetList and makes it the DefiningSet.
    static TSLSet *Create(std::string_view tag = {}, TFileObject *boundObject = nullptr);

    TFileObject *BoundObject = nullptr;

    TFileObject *LoadTarget() override { return BoundObject; }
    // CurrentFileObject := BoundObject, then the section is written.
    void SaveSet(TLineWriter &out) override;

protected:
    TSLSet() = default;
};

// Every project-file section and every settings section, in creation order.
const std::vector<TFLSet *> &FileSetList();
const std::vector<TFLSet *> &SettingSetList();
// The section created last; new entries append themselves to it.
extern TFLSet *DefiningSet;

// A line is a section line exactly when its first character is "D".
inline bool IsSectionLine(std::string_view line)
{
    return !line.empty() && line.front() == 'D';
}
// The first of `sets` whose tag stands at the start of the line (exact case).
TFLSet *FindSectionSet(std::string_view line, const std::vector<TFLSet *> &sets);

// Called at every section line with the lines consumed so far (that line
// included) and the number of lines.
using TSectionProgress = std::function<void(int linesConsumed, int lineCount)>;

// Reads every section of `in`: lines before the first section line, section
// lines that no tag begins with the key lines that follow them, undeclared
// keys, empty lines and unacceptable values are skipped. With `stop`, the
// reading ends before the next section once *stop is set (the sections read
// so far stay applied).
void LoadSections(TLineReader &in, const std::vector<TFLSet *> &sets,
                  const TSectionProgress &progress = {}, const std::atomic<bool> *stop = nullptr);
void LoadSectionsFromText(std::string_view text, const std::vector<TFLSet *> &sets);
// False when the file cannot be read (nothing is applied then).
bool LoadSectionsFromFile(const std::string &fileName, const std::vector<TFLSet *> &sets);

// The section of one object as text.
std::string SectionText(TFLSet &set, TFileObject *obj);

// Every settings section in creation order, each from its BoundObject.
void SaveSettingSets(TLineWriter &out);
std::string SettingSetsText();
// Reads settings sections (the sections of SettingSetList).
void LoadSettingSets(TLineReader &in);

// ---------------------------------------------------------------------------

std::string FLIndexedKey(std::string_view word, int index);

template <class Kind, class... Accessors>
TFLFamily CreateFamily(std::string_view word, int first, int last, const Accessors &...accessors)
{
    TFLFamily family;
    for (int i = first; i <= last; ++i) {
        Kind *e = Kind::Create(FLIndexedKey(word, i), accessors...);
        e->Index = i;
        e->Indexed = true;
        family.Members.push_back(e);
    }
    return family;
}
