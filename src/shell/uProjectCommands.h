#pragma once
// The project commands of the main window (new, open, save, save as; also
// Ctrl+O and Ctrl+S, the window's shortcuts) with their file dialogs, the
// window title that follows the project's name, the start-up effects of the
// settings and the command line.

#include "files/uCommandLine.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The file dialogs and message boxes of the project commands. The defaults
// show the standard dialogs; tests put their own answers here.
struct TProjectDialogs {
    // The chosen file, empty when cancelled. Title and start directory given.
    std::function<std::string(const QString &title, const std::string &dir)> OpenFile;
    // The chosen file name (the dialog adds ".dash" to a name without
    // extension), empty when cancelled.
    std::function<std::string(const QString &title, const std::string &dir)> SaveFile;
    // An error message box.
    std::function<void(const QString &text)> ShowMessage;
};

// What the project commands need from parts of the program that register
// themselves at start-up; unset ones do nothing.
struct TProjectCommandHooks {
    // Ends the property entry being edited, so its value is taken first.
    std::function<void()> EndPropertyEdit;
    // Hides the property editor (New, Open and Save as: what it shows may
    // be gone or belong to another file).
    std::function<void()> HidePropertyEditor;
    // Frees every sheet tab but the first, which becomes active ("Blatt 1").
    std::function<void()> ClearSheetTabs;
};

class TFileHandling
{
public:
    TFileHandling();

    // The start directories of the open and the save dialog: the working
    // directory at creation, then the project directory of the settings.
    std::string OpenDialogDir;
    std::string SaveDialogDir;

    // Disconnects, frees every interface, leaves one empty first sheet that
    // the next load fills, forgets the project's name and shows the edit page.
    // The general options, the settings and the language stay.
    void NewProject();
    // Asks for a file, clears the project and loads it.
    void OpenProject();
    // Saves to the project's file; a new project asks for a name first.
    void SaveProject();
    // Asks for a name and saves under it.
    void SaveProjectAs();
    // The window title again (after a language change).
    void LangUpdate();

    // Clears the project and loads `fileName` into it (the name and its
    // directory become the project's). False, with the project as far as it
    // was read, when the file cannot be read.
    bool LoadProjectFile(const std::string &fileName);
    // After a load: the edit page, the first sheet, every sheet scrolled to
    // its top left corner, the title, the pictures of the edit handles on
    // the sheet shown, and the keyboard focus on that sheet.
    void ShowLoadedProject();

    // The main window's caption (and the application's name shown with it):
    // "Dashwerk", or the project's name followed by " - Dashwerk".
    static void SetWindowTitle(bool withName);

    // Creates FileHandling and joins the project files with the rest of the
    // program: the file buttons and Ctrl+O / Ctrl+S, the general options,
    // the sections the saver writes, the progress hooks, the settings.
    static void Init();

    static TProjectDialogs Dialogs;
    static TProjectCommandHooks Hooks;
    // The default dialogs and message box.
    static TProjectDialogs StandardDialogs();

private:
    void EndPropertyEdit();
    // EndPropertyEdit, then the editor is hidden.
    void HidePropertyEditor();
    void ShowError(const QString &text);
};

// The one object, made by the global initialisation.
extern std::unique_ptr<TFileHandling> FileHandling;

// The start-up effects of the settings, once after they were read: the last
// project is loaded when autoLoadProject is set (a failed load leaves an
// empty project without name), and the run page is selected when
// startInRunMode is set.
void ApplyOnStart();

// The command line's effects, once at the end of the start-up work.
class TCmdArgs
{
public:
    // Evaluates the program's arguments (without the program name).
    static void Proceed();
    static void Proceed(const std::vector<std::string> &args);

    // What was given, kept for the parts that act on it later.
    static TCmdLineOptions Options;

    // The window modes and the language; set by their owners.
    struct THooks {
        // Unset: the language switch of the settings.
        std::function<void(const std::string &code)> SetLanguage;
        std::function<void()> WindowMaximized;
        std::function<void()> WindowMinimized;
        std::function<void()> FullScreen;
        std::function<void()> FullWindow;
        // With "-windowminimized" after a project: hides the main window
        // when a tray icon asks for the tray mode.
        std::function<void()> TrayStart;
    };
    static THooks Hooks;
};
