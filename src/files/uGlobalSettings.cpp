#include "files/uGlobalSettings.h"

#include "core/uNumText.h"
#include "files/uFileSet.h"
#include "files/uFileWrite.h"
#include "files/uLineIO.h"
#include "files/uPaths.h"

#include <QCoreApplication>

std::string LanguageCode = "nn";
TGlobalSettings *GlobalSettings = nullptr;
std::string TSettingLoad::FileNameOverride;
std::string TSettingLoad::LastSaveError;
TGlobalSettings::THooks TGlobalSettings::Hooks;

namespace
{

TSLSet *TheSet = nullptr;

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
    if (QCoreApplication::instance())
        dir = QCoreApplication::applicationDirPath().toStdString();
    return WithTrailingSlash(dir) + "dashwerk.settings";
}

bool TSettingLoad::SaveSettings()
{
    TLineWriter out;
    SaveSettingSets(out);
    CurrentFileObject = nullptr;
    const std::string name = FileName();
    if (WriteWholeFile(name, out.Text(), &LastSaveError))
        return true;
    // Closing asks nothing and the window may be gone already: the failure
    // goes to the error output.
    qWarning("Dashwerk: the settings file %s could not be written: %s", name.c_str(),
             LastSaveError.c_str());
    return false;
}

bool TSettingLoad::LoadSettings()
{
    TLineReader in;
    if (!in.OpenFile(FileName()))
        return false;
    LoadSettingSets(in);
    CurrentFileObject = nullptr;
    return true;
}

// ---- the global settings ---------------------------------------------------------

void TGlobalSettings::Init()
{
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
    if (TheSet)
        return;
    TheSet = TSLSet::Create("DWGLOBALGENERAL", GlobalSettings);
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
    if (value.empty())
        return;
    ProjectDir = value;
    if (Hooks.SetDialogDir)
        Hooks.SetDialogDir(value);
}

std::string TGlobalSettings::GetLastProjectFile() const
{
    return MakeRelativePath(ProjectFileName);
}

void TGlobalSettings::SetLastProjectFile(const std::string &value)
{
    if (value.empty())
        return;
    ProjectFileName = MakeAbsolutePath(value);
}
