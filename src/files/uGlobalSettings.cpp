/*
 * Reads and writes the settings file and declares the DWGLOBALGENERAL section whose keys map onto
 * TGlobalSettings. LoadSettings clears the unread mark first, then marks the name with a reason
 * when something stands there but cannot be read. SaveSettings refuses exactly that name;
 * otherwise it writes every set through WriteWholeFile. Init must come before loading: it makes
 * GlobalSettings, resets its values and declares the keys once, and the key lambdas reach the
 * object through Settings().
 */
#include "files/uGlobalSettings.h"

#include "core/uNumText.h"
#include "files/uFileRead.h"
#include "files/uFileSet.h"
#include "files/uFileWrite.h"
#include "files/uLineIO.h"
#include "files/uPaths.h"
#include "files/uProgramFile.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string LanguageCode = "nn";
TGlobalSettings *GlobalSettings = nullptr;
std::string TSettingLoad::FileNameOverride;
std::string TSettingLoad::LastSaveError;
TGlobalSettings::THooks TGlobalSettings::Hooks;

namespace
{

// Set by the first Init; while it is set, a later Init resets values but declares no keys again.
TSLSet *TheSet = nullptr;

// The settings file that was there when it was to be read but could not be
// read, and why; empty while the file was read or did not exist. It keeps
// what it holds: the settings of this run are never written over it.
std::string UnreadName;
std::string UnreadReason;

// Why the existing file `name` could not be read (`result`); empty when no
// file stands at the name (also a link that leads nowhere): a new one may be
// made there.
std::string WhyNotRead(const std::string &name, TFileReadResult result)
{
    // Ok and the three read failures give a fixed reason; only NotFound goes on to look at what
    // stands at the name.
    switch (result) {
    case TFileReadResult::Ok:
        return {};
    case TFileReadResult::NotRegular:
        return "not a regular file";
    case TFileReadResult::TooLarge:
        return "larger than " + std::to_string(MaxUserFileBytes / (1024 * 1024)) + " MiB";
    case TFileReadResult::ReadError:
        return "a read failed";
    case TFileReadResult::NotFound:
        break;
    }
    // stat follows links, so a link that leads nowhere gives ENOENT and an empty reason, and a new
    // file may be made; ENOTDIR counts as absent too.
    struct stat st = {};
    if (::stat(name.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? std::string() : std::strerror(errno);
    // Something stands there: a failed read check with the effective IDs gives the system message,
    // else a general reason.
    if (::faccessat(AT_FDCWD, name.c_str(), R_OK, AT_EACCESS) != 0)
        return std::strerror(errno);
    return "it cannot be opened";
}

TGlobalSettings *Settings(TFileObject *obj)
{
    return ObjAs<TGlobalSettings>(obj);
}

} // namespace

// ---- the settings file ------------------------------------------------------------

std::string TSettingLoad::FileName()
{
    if (!FileNameOverride.empty())
        return FileNameOverride;
    std::string dir;
    // Without an application object dir stays empty and no folder is asked for; only a known
    // application with an unknown folder gives no name.
    if (QCoreApplication::instance()) {
        dir = ProgramFolder();
        if (dir.empty())
            return {}; // the program's folder is not known: no settings file
    }
    return WithTrailingSlash(dir) + "dashwerk.settings";
}

bool TSettingLoad::SaveSettings()
{
    const std::string name = FileName();
    if (name.empty()) {
        LastSaveError = "the program's folder is not known";
    } else if (!UnreadName.empty() && name == UnreadName) {
        LastSaveError = "it could not be read (" + UnreadReason + ") and is left as it is";
    } else {
        TLineWriter out;
        SaveSettingSets(out);
        CurrentFileObject = nullptr;
        // WriteWholeFile sets LastSaveError to empty on success, so an old reason does not linger.
        if (WriteWholeFile(name, out.Text(), &LastSaveError))
            return true;
    }
    // Closing asks nothing and the window may be gone already: the failure
    // goes to the error output (naming the file where there is a name).
    const std::string file = name.empty() ? "the settings file" : "the settings file " + name;
    qWarning("Dashwerk: %s could not be written: %s", file.c_str(), LastSaveError.c_str());
    return false;
}

bool TSettingLoad::LoadSettings()
{
    const std::string name = FileName();
    // Cleared before reading, so a file that can be read now, or is gone now, no longer blocks
    // saving.
    UnreadName.clear();
    UnreadReason.clear();
    if (name.empty())
        return false;
    TLineReader in;
    TFileReadResult result = TFileReadResult::Ok;
    if (!in.OpenFile(name, &result)) {
        // An empty reason means nothing stands at the name: it stays unmarked and a save may
        // create the file.
        UnreadReason = WhyNotRead(name, result);
        if (!UnreadReason.empty())
            UnreadName = name;
        return false;
    }
    LoadSettingSets(in);
    CurrentFileObject = nullptr;
    return true;
}

// ---- the global settings ---------------------------------------------------------

void TGlobalSettings::Init()
{
    // Made only once; later calls reset the same object's values.
    if (!GlobalSettings)
        GlobalSettings = new TGlobalSettings; // lives for the whole run
    TGlobalSettings &g = *GlobalSettings;
    g.DecSepMode = dsmSystem;
    g.AutoLoadProject = false;
    g.StartInRunMode = false;
    g.DecSep = SystemDecimalSeparator();
    LanguageCode = "nn";
    ProjectDir.clear();
    ProjectFileName.clear();
    UnreadName.clear();
    UnreadReason.clear();
    if (TheSet)
        return;
    TheSet = TSLSet::Create("DWGLOBALGENERAL", GlobalSettings);
    // The version key always writes VersionText; a value read from the file is dropped.
    TFLEString::Create(
        "dwVersion", [](TFileObject *) { return std::string(VersionText); },
        [](TFileObject *, const std::string &) {});
    TFLEString::Create(
        "language", [](TFileObject *o) { return Settings(o)->GetLanguage(); },
        [](TFileObject *o, const std::string &v) { Settings(o)->SetLanguage(v); });
    TFLEString::Create(
        "projectPath", [](TFileObject *o) { return Settings(o)->GetProjectPath(); },
        [](TFileObject *o, const std::string &v) { Settings(o)->SetProjectPath(v); });
    TFLEString::Create(
        "lastProjectFile", [](TFileObject *o) { return Settings(o)->GetLastProjectFile(); },
        [](TFileObject *o, const std::string &v) { Settings(o)->SetLastProjectFile(v); });
    // Stored as the index into SepModeNames ("system" 0, "point" 1, "komma" 2); a read value goes
    // through SetDecimalSeparator, so the process separator follows it.
    TFLEEnum::Create(
        "decimalSeparator", g.SepModeNames, [](TFileObject *o) { return Settings(o)->DecSepMode; },
        [](TFileObject *o, const int &v) { Settings(o)->SetDecimalSeparator(v); });
    TFLEBool::Create(
        "autoLoadProject", [](TFileObject *o) { return Settings(o)->AutoLoadProject; },
        [](TFileObject *o, const bool &v) { Settings(o)->AutoLoadProject = v; });
    TFLEBool::Create(
        "startInRunMode", [](TFileObject *o) { return Settings(o)->StartInRunMode; },
        [](TFileObject *o, const bool &v) { Settings(o)->StartInRunMode = v; });
}

TSLSet *TGlobalSettings::FileSet()
{
    return TheSet;
}

void TGlobalSettings::SetDecimalSeparator(int mode)
{
    DecSepMode = mode;
    // For example, mode 2 gives ','; mode 7 is stored while DecSep keeps its last character, which
    // is still handed on below.
    switch (mode) {
    case dsmSystem:
        DecSep = SystemDecimalSeparator();
        break;
    case dsmPoint:
        DecSep = '.';
        break;
    case dsmComma:
        DecSep = ',';
        break;
    default:
        break;
    }
    SetSystemDecimalSeparator(DecSep);
    SetSettingsDecimalSeparator(DecSep);
}

std::string TGlobalSettings::GetLanguage() const
{
    return LanguageCode;
}

void TGlobalSettings::SetLanguage(const std::string &value)
{
    // Only a stored code other than "nn" calls the hook, so the default switches nothing.
    LanguageCode = FirstChars(value, 2);
    if (LanguageCode != "nn" && Hooks.SwitchLanguage)
        Hooks.SwitchLanguage(LanguageCode);
}

std::string TGlobalSettings::GetProjectPath() const
{
    return ProjectDir;
}

void TGlobalSettings::SetProjectPath(const std::string &value)
{
    // An empty value from the file keeps the current directory and does not call the hook.
    if (value.empty())
        return;
    ProjectDir = value;
    if (Hooks.SetDialogDir)
        Hooks.SetDialogDir(value);
}

std::string TGlobalSettings::GetLastProjectFile() const
{
    // Kept absolute in memory and written through MakeRelativePath; SetLastProjectFile turns it
    // back with MakeAbsolutePath.
    return MakeRelativePath(ProjectFileName);
}

void TGlobalSettings::SetLastProjectFile(const std::string &value)
{
    if (value.empty())
        return;
    ProjectFileName = MakeAbsolutePath(value);
}
