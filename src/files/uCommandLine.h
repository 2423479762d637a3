#pragma once
// The program's command line, understood once at start-up: language and
// window-mode options anywhere, a project file as first argument, and the
// run-page and connect options that only count after a project argument (or
// any first argument that is not an option).
//
// Options are recognised in any argument that begins with the option text,
// letters A to Z compared as lower case: "-FullScreen" and "-fullscreen2"
// both count as "-fullscreen".

#include <string>
#include <string_view>
#include <vector>

struct TCmdLineOptions {
    // "de", "en" or "zh" when a language option was given (of several, the
    // last in the order de, en, zh wins); empty otherwise.
    std::string Language;
    bool WindowMaximized = false;
    bool WindowMinimized = false;
    bool FullScreen = false;
    bool FullWindow = false;

    // The first argument begins with "-": the project argument, the run page,
    // the connect option and the tray start are all off.
    bool FirstIsOption = true;
    // The first argument as a project file when it ends with ".dash" (exact
    // case); empty otherwise.
    std::string ProjectArg;
    // Only with a first argument that is not an option.
    bool RunMode = false;
    bool Connect = false;
    // "-windowminimized" after a first argument that is not an option: the
    // run page, and the tray start when a tray icon asks for it.
    bool MinimizedStart = false;

    bool Any = false; // at least one argument was given
};

// True when some argument begins with the option text (lower case),
// comparing the argument's letters A to Z as lower case.
bool HasCmdOption(const std::vector<std::string> &args, std::string_view option);

// The arguments without the program name.
TCmdLineOptions ParseCmdLine(const std::vector<std::string> &args);

// The project file named by a project argument: an absolute name is taken as
// it is, a relative one against the working directory.
std::string CmdLineProjectFile(std::string_view arg, std::string_view workingDir);
