/*
 * Builds the DWGENERAL file section over a single TProjectGeneralSettings object and routes each
 * key to the owner's accessors or to the kept fallback. Init creates the object and the set once.
 * Each entry's lambdas receive the TFileObject the set hands them and convert it back with ObjAs.
 * Every Get and Set pair goes through GetOption or SetOption, so a key reads and writes the same
 * way whether or not its owner has registered.
 */
#include "files/uProjectGeneral.h"

#include "files/uFileSet.h"

namespace
{

TProjectGeneralSettings *TheObject = nullptr;
TFLSet *TheSet = nullptr;

// GetOption tests only Get and SetOption tests only Set. An option with just one of them
// registered therefore reads from one place and writes to another.
template <typename T> T GetOption(const TGeneralOption<T> &o, const T &kept)
{
    return o.Get ? o.Get() : kept;
}

template <typename T> void SetOption(const TGeneralOption<T> &o, T &kept, const T &v)
{
    if (o.Set)
        o.Set(v);
    else
        kept = v;
}

TProjectGeneralSettings *General(TFileObject *obj)
{
    return ObjAs<TProjectGeneralSettings>(obj);
}

} // namespace

void TProjectGeneralSettings::Init()
{
    // TheObject and TheSet are checked separately, so repeated Init calls create neither again.
    // The set's factory returns TheObject, so the object has to exist first.
    if (!TheObject)
        TheObject = new TProjectGeneralSettings; // lives for the whole run
    if (TheSet)
        return;
    TheSet = TFLSet::Create("DWGENERAL", [] { return static_cast<TFileObject *>(TheObject); });
    // The version key always writes VersionText, and its setter drops whatever was read, so
    // loading a file never changes it.
    TFLEString::Create(
        "version", [](TFileObject *) { return std::string(VersionText); },
        [](TFileObject *, const std::string &) {});
    TFLEBool::Create(
        "showCompileState", [](TFileObject *o) { return General(o)->GetShowCompileState(); },
        [](TFileObject *o, const bool &v) { General(o)->SetShowCompileState(v); });
    TFLEBool::Create(
        "consoleActive", [](TFileObject *o) { return General(o)->GetConsoleActive(); },
        [](TFileObject *o, const bool &v) { General(o)->SetConsoleActive(v); });
    TFLEBool::Create(
        "consoleRecActive", [](TFileObject *o) { return General(o)->GetConsoleRecActive(); },
        [](TFileObject *o, const bool &v) { General(o)->SetConsoleRecActive(v); });
    TFLEString::Create(
        "consoleRecFile", [](TFileObject *o) { return General(o)->GetConsoleRecFile(); },
        [](TFileObject *o, const std::string &v) { General(o)->SetConsoleRecFile(v); });
    TFLEFont::Create(
        "consoleFont", [](TFileObject *o) { return General(o)->GetConsoleFont(); },
        [](TFileObject *o, const TDWFont &v) { General(o)->SetConsoleFont(v); });
    TFLEColor::Create(
        "consoleBackColor", [](TFileObject *o) { return General(o)->GetConsoleBackColor(); },
        [](TFileObject *o, const TColor &v) { General(o)->SetConsoleBackColor(v); });
}

TProjectGeneralSettings *TProjectGeneralSettings::Instance()
{
    return TheObject;
}

TFLSet *TProjectGeneralSettings::FileSet()
{
    return TheSet;
}

bool TProjectGeneralSettings::GetShowCompileState() const
{
    return GetOption(ShowCompileState, Kept.ShowCompileState);
}

void TProjectGeneralSettings::SetShowCompileState(bool b)
{
    SetOption(ShowCompileState, Kept.ShowCompileState, b);
}

// Before the console registers, SetConsoleActive(true) stores into Kept.ConsoleActive and
// GetConsoleActive returns that value. Once ConsoleActive.Get and Set are both set, Kept is no
// longer read or written.
bool TProjectGeneralSettings::GetConsoleActive() const
{
    return GetOption(ConsoleActive, Kept.ConsoleActive);
}

void TProjectGeneralSettings::SetConsoleActive(bool b)
{
    SetOption(ConsoleActive, Kept.ConsoleActive, b);
}

bool TProjectGeneralSettings::GetConsoleRecActive() const
{
    return GetOption(ConsoleRecActive, Kept.ConsoleRecActive);
}

void TProjectGeneralSettings::SetConsoleRecActive(bool b)
{
    SetOption(ConsoleRecActive, Kept.ConsoleRecActive, b);
}

std::string TProjectGeneralSettings::GetConsoleRecFile() const
{
    return GetOption(ConsoleRecFile, Kept.ConsoleRecFile);
}

void TProjectGeneralSettings::SetConsoleRecFile(const std::string &s)
{
    SetOption(ConsoleRecFile, Kept.ConsoleRecFile, s);
}

TDWFont TProjectGeneralSettings::GetConsoleFont() const
{
    return GetOption(ConsoleFont, Kept.ConsoleFont);
}

void TProjectGeneralSettings::SetConsoleFont(const TDWFont &f)
{
    SetOption(ConsoleFont, Kept.ConsoleFont, f);
}

TColor TProjectGeneralSettings::GetConsoleBackColor() const
{
    return GetOption(ConsoleBackColor, Kept.ConsoleBackColor);
}

void TProjectGeneralSettings::SetConsoleBackColor(TColor c)
{
    SetOption(ConsoleBackColor, Kept.ConsoleBackColor, c);
}
