#pragma once
// The colour, font and file dialogs of the property entries, and the message
// box of the property editor, behind one small interface. The program uses
// the Qt dialogs; a test installs its own answers instead.
//
// Each dialog keeps its state (colour, font, folder, file name, title) in a
// data object owned by the entry, so a dialog remembers its last choice
// between uses whatever implementation runs it.
//
// Also here: the project directory that chosen file names are made relative
// to. The project-file code fills the two hooks once it exists; until then
// the working directory serves as project directory.

#include "core/uTypes.h"

#include <QFont>
#include <QString>

#include <functional>
#include <string>

class QDialog;
class QWidget;

struct TColorDialogData {
    QString Title;
    TColor Color = clBlack; // in: the colour offered; out: the colour chosen
};

struct TFontDialogData {
    QString Title;
    TDWFont Font; // in: the font offered; out: the font chosen (colour kept)
};

struct TFileDialogData {
    QString Title;
    // Filter in the "Name|*.a;*.b|Name2|*.c|" form; empty for all files.
    QString Filter;
    std::string InitialDir; // folder the dialog starts in
    std::string FileName;   // out: the chosen file (absolute)
    bool MustExist = false; // open dialogs: only an existing file can be chosen
    bool Save = false;      // a save dialog
    // Save dialogs: the suffix a name typed without one gets (none when
    // empty), and whether an existing file's choice is asked about first.
    QString DefaultSuffix;
    bool ConfirmOverwrite = true;
};

class TDialogSeam
{
public:
    virtual ~TDialogSeam() = default;
    // Each returns true when the user confirmed; the data is changed only then
    // (a file dialog also remembers the folder of the chosen file).
    virtual bool ExecuteColor(QWidget *parent, TColorDialogData &d) = 0;
    virtual bool ExecuteFont(QWidget *parent, TFontDialogData &d) = 0;
    virtual bool ExecuteFile(QWidget *parent, TFileDialogData &d) = 0;
    // A modal message box with a fixed text.
    virtual void ShowMessage(QWidget *parent, const QString &text) = 0;
};

// Runs `dialog` modal and answers its result. It is modal to its parent's
// window only, when it has a parent (QDialog::exec alone makes it modal to
// the whole program): the program's windows beside it, the tray icon and
// its menu, still take the user's clicks, so the tray's "Schließen" ends
// the program while a dialog waits (a close of the main window the window
// system sends meanwhile is taken by the main window's own watch).
int ExecDialog(QDialog &dialog);

// Qt's file dialog for `d`, run by ExecDialog (modal to `parent`'s window);
// true when the user chose a file, which is then in d.FileName (absolute),
// its folder in d.InitialDir. The property entries' file dialogs and the
// project's "Öffnen" and "Speichern unter" are this one dialog.
[[nodiscard]] bool ExecFileDialog(QWidget *parent, TFileDialogData &d);

// The dialogs in use (the Qt dialogs unless a replacement is installed).
TDialogSeam &Dialogs();
// Installs a replacement; nullptr puts the Qt dialogs back. The caller keeps
// ownership and must uninstall it before freeing it.
void SetDialogSeam(TDialogSeam *seam);

// The font the font dialog opens on for f: f's family, size and effects,
// with the family's own name of the style that matches f's weight and slant
// (a family may call its regular style "Book", "Roman", ...), so that
// confirming the dialog without a change gives f again.
QFont FontDialogStart(const TDWFont &f);

// "Name|*.a;*.b|..." as a Qt name filter "Name (*.a *.b);;...".
QString FilterToQt(const QString &filter);

// ---------------------------------------------------------------------------
// Project directory and relative file names.
struct TProjectPathHooks {
    // The directory relative file names refer to; empty when there is none.
    std::function<std::string()> ProjectDir;
    // A chosen file name as it is to be stored: relative to the project
    // directory when the file lies inside it, otherwise unchanged.
    std::function<std::string(const std::string &)> MakeRelativePath;
};
extern TProjectPathHooks ProjectPathHooks;

// The registered hook, or the working directory.
std::string EditorProjectDir();
// The registered hook, or RelativeToDir with EditorProjectDir().
std::string EditorRelativePath(const std::string &fileName);
// `fileName` relative to `dir` when it lies inside it (sub-folders included),
// otherwise unchanged. An empty dir changes nothing.
std::string RelativeToDir(const std::string &fileName, const std::string &dir);
