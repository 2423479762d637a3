#pragma once
// The project's general section DWGENERAL: the compile-state option and the
// options of the console page. Its one object only serves as the target of
// the section; every key is bound to state that lives with its owner (the
// instruments' compile-state option, the console, the main window's
// controls), which registers its accessors at start-up. Until an owner has
// registered, the value is kept here, so it still round-trips through the
// project file.

#include "core/uTypes.h"
#include "files/uFileObject.h"

#include <functional>
#include <string>

class TFLSet;

// Accessors of one option: the owner's getter and setter. Both unset: the
// value stays with TProjectGeneralSettings.
template <typename T> struct TGeneralOption {
    std::function<T()> Get;
    std::function<void(const T &)> Set;
};

class TProjectGeneralSettings : public TFileObject
{
public:
    // Creates the one object (once per process; later calls keep it) and
    // declares its section (also once).
    static void Init();
    // The one object; none before Init.
    static TProjectGeneralSettings *Instance();
    // The DWGENERAL section.
    static TFLSet *FileSet();

    // The owners' accessors.
    TGeneralOption<bool> ShowCompileState;
    TGeneralOption<bool> ConsoleActive;
    TGeneralOption<bool> ConsoleRecActive;
    TGeneralOption<std::string> ConsoleRecFile;
    TGeneralOption<TDWFont> ConsoleFont;
    TGeneralOption<TColor> ConsoleBackColor;

    // The version text written to every project file; ignored when read.
    static constexpr const char *VersionText = "V1.6";

    // Key accessors: the owner's when registered, else the kept value.
    bool GetShowCompileState() const;
    void SetShowCompileState(bool b);
    bool GetConsoleActive() const;
    void SetConsoleActive(bool b);
    bool GetConsoleRecActive() const;
    void SetConsoleRecActive(bool b);
    std::string GetConsoleRecFile() const;
    void SetConsoleRecFile(const std::string &s);
    TDWFont GetConsoleFont() const;
    void SetConsoleFont(const TDWFont &f);
    TColor GetConsoleBackColor() const;
    void SetConsoleBackColor(TColor c);

    // The values kept while no owner is registered (the owners' defaults).
    struct TKept {
        bool ShowCompileState = true;
        bool ConsoleActive = false;
        bool ConsoleRecActive = false;
        std::string ConsoleRecFile = "ConsoleLog.txt";
        TDWFont ConsoleFont{"Lucida Console", 0, 0xECFFFF, 0};
        TColor ConsoleBackColor = 0x474747;
    };
    TKept Kept;

private:
    TProjectGeneralSettings() = default;
};
