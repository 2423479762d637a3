#pragma once
// Whole-project save and load. The project file holds, in this order, the
// general section DWGENERAL, one section per interface in list order, and for
// each sheet its DWSHEET section followed by one section per instrument of
// that sheet. Loading reads section by section: each section line selects the
// first declared section whose tag begins the line, whose factory makes the
// object the key lines go into.
//
// The interfaces, sheets and instruments live in higher layers: they hand
// their objects to the saver through collectors registered at start-up. The
// progress window is a hook as well. GUI thread only.

#include "core/uHubHooks.h"
#include "files/uPaths.h"

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TFLSet;
class TFileObject;

// One object of the project file, in saving order.
struct TProjectItem {
    // The section that writes it; none for an instrument whose class has no
    // section (it is reported and skipped).
    TFLSet *Set = nullptr;
    TFileObject *Object = nullptr;
    // Takes one step of the progress (interfaces and instruments, the parts
    // of an instrument included).
    bool Counted = false;
    // False for the parts of an instrument: counted, never written (their
    // owner writes what they need).
    bool Written = true;
};

// Appends the objects of one part of the project in saving order.
using TProjectCollector = std::function<void(std::vector<TProjectItem> &items)>;

// The progress window shown while a project is saved or loaded.
class TProjectProgress
{
public:
    virtual ~TProjectProgress() = default;
    // Shows the window with the title of a saving or a loading run.
    virtual void Begin(bool saving) = 0;
    // Shows min(p, 100) percent and lets pending non-input events run.
    virtual void SetPercent(int p) = 0;
    virtual void SetStepCount(int n) = 0;
    virtual void Step() = 0;
    // Shows the full bar for a moment, then closes the window.
    virtual void Finish() = 0;
    // Closes the window at once (the run failed).
    virtual void Abort() = 0;
};

// What the layers above do around a load or save; each hook is optional.
struct TFileLoadHooks {
    // Ends the property entry being edited.
    std::function<void()> EndPropertyEdit;
    // Suspends the layout updates of the sheet host while a load reads.
    std::function<void()> BeginLoad;
    // Every section was read (a load cut short does not get here): resumes
    // them and shows what the load built. Runs while ProjectLoading is still
    // set, so it takes no pictures of the edit handles.
    std::function<void()> EndLoad;
    // Shows an internal error message ("DWFileLoadSet not assigned ...").
    std::function<void(const std::string &text)> ShowMessage;
};

// A load or save runs; while either is set neither starts again.
extern bool ProjectLoading;
extern bool ProjectSaving;

// TerminationRequested (core/uHubHooks.h): a running load stops before its
// next section, and no project is saved any more.

class TFileLoad
{
public:
    // Clears the busy flags. Runs in the global initialisation before any
    // project section is declared.
    static void Init();

    // Writes the project to ProjectFileName through an atomic replace: the
    // whole text is made first, then written (WriteWholeFile). When the file
    // cannot be created or any write fails, the old file stays and the
    // result is false. False as well while a load or save runs, and once
    // the program was asked to end.
    static bool SaveProject();
    // Reads ProjectFileName into the current project, which the caller has
    // cleared. False when the name is empty, the file cannot be read, or a
    // load or save runs; true even when no section was recognised, and true
    // when TerminationRequested cut the load short (the caller, seeing the
    // flag, then only lets the program end).
    static bool LoadProject();

    // The project file's text as SaveProject would write it (no progress,
    // no file).
    static std::string ProjectText();

    // Collectors in saving order after the general section: the interface
    // list, then the sheets with their instruments. Registered at start-up;
    // registering the same key again replaces that collector.
    static void SetCollector(std::string_view key, TProjectCollector collector);
    static void ClearCollectors();

    // Every object that SaveProject writes, in order, the general object
    // first.
    static std::vector<TProjectItem> CollectItems();

    static TProjectProgress *Progress;
    static TFileLoadHooks Hooks;

    // The text shown for an instrument whose class has no section.
    static constexpr const char *MissingSetMessage = "DWFileLoadSet not assigned in Unit uInit!";
    // Why the last save failed (a system message), empty after a success.
    static std::string LastSaveError;
};
