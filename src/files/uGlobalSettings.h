#pragma once
// Options kept beyond any project, in the settings file "dashwerk.settings"
// beside the executable: the language, the project directory and last project
// file, the decimal separator and two start-up options. The file holds one
// section, DWGLOBALGENERAL. It is read once at start-up and written when the
// program closes and after a choice from the language menu. A settings file
// that is there but could not be read (larger than the read limit, without
// read permission, not a regular file, an I/O error) is left as it is: the
// defaults this run works with are never written over what it holds.
//
// GUI thread only (the start-up, the language menu and the close).

#include "files/uFileObject.h"

#include <functional>
#include <string>
#include <vector>

class TSLSet;

// The language chosen last: two characters, "nn" when none was chosen.
extern std::string LanguageCode;

// Line input and output of the settings file.
class TSettingLoad
{
public:
    // The settings file: the executable's directory followed by
    // "dashwerk.settings", unless FileNameOverride is set. Empty when the
    // program's folder is not known (see ProgramFolder): nothing is read or
    // written then.
    static std::string FileName();
    // Another settings file (tests; empty: beside the executable).
    static std::string FileNameOverride;

    // Writes every settings section through an atomic replace
    // (TWholeFileWriter). A file that cannot be written, a name that leads
    // to something other than a regular file, and a file that the last
    // LoadSettings found but could not read are left as they were; false
    // then, with the reason in LastSaveError and a line on the error output
    // (no message box: the program may be closing).
    static bool SaveSettings();
    // Why the last SaveSettings failed (a system message), empty after a
    // success.
    static std::string LastSaveError;
    // Reads the file; a missing or unreadable file keeps every value. An
    // unreadable one is marked, so that SaveSettings leaves it alone (until
    // the next LoadSettings or TGlobalSettings::Init).
    static bool LoadSettings();
};

// Decimal separator modes of the settings.
enum TDecSepMode : int { dsmSystem = 0, dsmPoint = 1, dsmComma = 2 };

class TGlobalSettings : public TFileObject
{
public:
    // Creates GlobalSettings with its defaults (mode system, both flags off,
    // LanguageCode "nn", no project directory or file), declares its section
    // (once per process) and takes the process decimal separator as the one
    // in force.
    static void Init();

    int DecSepMode = dsmSystem;
    char DecSep = '.'; // the separator character in force
    bool AutoLoadProject = false;
    bool StartInRunMode = false;
    const std::vector<std::string> SepModeNames{"system", "point", "komma"};

    // Stores the mode; system takes the process separator as it is now,
    // point ".", comma ","; any other mode keeps the character. Then the
    // process and settings separators become the character in force.
    void SetDecimalSeparator(int mode);

    // What the settings set in other parts of the program, registered by
    // them at start-up.
    struct THooks {
        // Switches the interface language (the stored code is not "nn").
        std::function<void(const std::string &code)> SwitchLanguage;
        // The open and save dialogs start in this directory.
        std::function<void(const std::string &dir)> SetDialogDir;
    };
    static THooks Hooks;

    // Key accessors.
    std::string GetLanguage() const;
    void SetLanguage(const std::string &value);
    std::string GetProjectPath() const;
    void SetProjectPath(const std::string &value);
    std::string GetLastProjectFile() const;
    void SetLastProjectFile(const std::string &value);

    static TSLSet *FileSet();

    static constexpr const char *VersionText = "V1.6";
};

// The one object; none before TGlobalSettings::Init.
extern TGlobalSettings *GlobalSettings;
