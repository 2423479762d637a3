/*
 * Routes the property editor's colour, font and file dialogs and its message box through a
 * replaceable TDialogSeam. Dialogs() returns the installed seam, or the built-in Qt implementation
 * when none is installed. The Qt implementation runs each dialog through ExecDialog and writes
 * back into the caller's data object only when the user accepts. FontDialogStart picks the
 * family's style name closest in weight to the font being offered. The path helpers use the
 * ProjectPathHooks when they are set, and otherwise fall back to the working directory and
 * RelativeToDir.
 */
#include "elements/uDialogSeam.h"

#include "elements/uDrawHelpers.h"
#include "elements/uPlainText.h"

#include <cstdlib>

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QStringList>

TProjectPathHooks ProjectPathHooks;

QFont FontDialogStart(const TDWFont &f)
{
    QFont q = DWFontToQFont(f);
    const QString family = q.family();
    // A font given in pixels reports pointSize() as -1, so 10 points is used only to look up the
    // styles' weights.
    const int size = q.pointSize() > 0 ? q.pointSize() : 10;
    QString best;
    // bestDistance is read only after best has been set, because an empty best accepts the first
    // candidate.
    int bestDistance = 0;
    for (const QString &style : QFontDatabase::styles(family)) {
        const QFont candidate = QFontDatabase::font(family, style, size);
        // Only styles of the same slant compete; if none matches, best stays empty and the style
        // name is left as it was.
        if (candidate.italic() != q.italic())
            continue;
        // Example: q has weight 400, and styles "Book" at 400 and "Medium" at 500 give distances 0
        // and 100, so "Book" wins; on a tie the earlier style stays, because the comparison is
        // strict.
        const int distance = std::abs(candidate.weight() - q.weight());
        if (best.isEmpty() || distance < bestDistance) {
            best = style;
            bestDistance = distance;
        }
    }
    if (!best.isEmpty())
        q.setStyleName(best);
    return q;
}

namespace
{

class TQtDialogs : public TDialogSeam
{
public:
    bool ExecuteColor(QWidget *parent, TColorDialogData &d) override
    {
        QColorDialog dlg(ColorToQColor(d.Color), parent);
        if (!d.Title.isEmpty())
            dlg.setWindowTitle(d.Title);
        // An invalid selected colour is treated like a cancel, and d.Color is left unchanged.
        if (ExecDialog(dlg) != QDialog::Accepted || !dlg.selectedColor().isValid())
            return false;
        d.Color = QColorToColor(dlg.selectedColor());
        return true;
    }

    bool ExecuteFont(QWidget *parent, TFontDialogData &d) override
    {
        QFontDialog dlg(FontDialogStart(d.Font), parent);
        if (!d.Title.isEmpty())
            dlg.setWindowTitle(d.Title);
        if (ExecDialog(dlg) != QDialog::Accepted)
            return false;
        // QFont carries no colour, so the colour of the font offered is passed through.
        d.Font = QFontToDWFont(dlg.selectedFont(), d.Font.Color);
        return true;
    }

    bool ExecuteFile(QWidget *parent, TFileDialogData &d) override
    {
        return ExecFileDialog(parent, d);
    }

    void ShowMessage(QWidget *parent, const QString &text) override
    {
        ShowPlainMessage(parent, QMessageBox::Information, QString(), text);
    }
};

TQtDialogs QtDialogs;
// Stays null until SetDialogSeam is called; Dialogs() then serves QtDialogs.
TDialogSeam *Installed = nullptr;

// The file dialogs' types and icons of files, by the name alone. Qt's own
// provider reads the first bytes of every file it lists to tell its type,
// on the GUI thread: a file that never answers a read (/proc/kmsg, met when
// the user goes to /proc) would hang the program, the dialog and a close
// with it.
class TNameOnlyIcons : public QFileIconProvider
{
public:
    QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo &info) const override
    {
        if (info.isDir())
            return QFileIconProvider::icon(info.isRoot() ? Drive : Folder);
        return QFileIconProvider::icon(File);
    }
    QString type(const QFileInfo &info) const override
    {
        if (info.isDir())
            return QFileIconProvider::type(info);
        return QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension).comment();
    }
};

} // namespace

int ExecDialog(QDialog &dialog)
{
    // Only file dialogs get the name-only provider; colour, font and message dialogs pass through
    // unchanged.
    if (auto *files = qobject_cast<QFileDialog *>(&dialog)) {
        static TNameOnlyIcons icons; // GUI thread; outlives every dialog
        files->setIconProvider(&icons);
    }
    // A dialog without a parent keeps exec's application-wide modality.
    if (dialog.parentWidget())
        dialog.setWindowModality(Qt::WindowModal);
    return dialog.exec();
}

bool ExecFileDialog(QWidget *parent, TFileDialogData &d)
{
    // An empty Filter converts to an empty string, so the dialog shows all files.
    QFileDialog dlg(parent, d.Title, QString::fromStdString(d.InitialDir), FilterToQt(d.Filter));
    dlg.setAcceptMode(d.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(d.MustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!d.DefaultSuffix.isEmpty())
        dlg.setDefaultSuffix(d.DefaultSuffix);
    if (!d.ConfirmOverwrite)
        dlg.setOption(QFileDialog::DontConfirmOverwrite);
    if (!d.FileName.empty())
        dlg.selectFile(QFileInfo(QString::fromStdString(d.FileName)).fileName());
    // A cancel, or an acceptance with no file, leaves d untouched.
    if (ExecDialog(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    const QString chosen = dlg.selectedFiles().constFirst();
    d.FileName = chosen.toStdString();
    // The folder is stored so the next use of this data object starts where the last choice was
    // made.
    d.InitialDir = QFileInfo(chosen).absolutePath().toStdString();
    return true;
}

TDialogSeam &Dialogs()
{
    return Installed ? *Installed : QtDialogs;
}

void SetDialogSeam(TDialogSeam *seam)
{
    Installed = seam;
}

QString FilterToQt(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Elements are taken in name/patterns pairs, and a trailing "|" leaves an unpaired empty
    // element that is skipped. Example: "Pictures|*.png; *.bmp|" becomes "Pictures (*.png *.bmp)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString name = parts[i].trimmed();
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &p : patterns)
            p = p.trimmed();
        // A name with no patterns is dropped entirely.
        if (patterns.isEmpty())
            continue;
        out << QStringLiteral("%1 (%2)").arg(name, patterns.join(QLatin1Char(' ')));
    }
    return out.join(QStringLiteral(";;"));
}

std::string EditorProjectDir()
{
    if (ProjectPathHooks.ProjectDir)
        return ProjectPathHooks.ProjectDir();
    return QDir::currentPath().toStdString();
}

std::string EditorRelativePath(const std::string &fileName)
{
    if (ProjectPathHooks.MakeRelativePath)
        return ProjectPathHooks.MakeRelativePath(fileName);
    return RelativeToDir(fileName, EditorProjectDir());
}

std::string RelativeToDir(const std::string &fileName, const std::string &dir)
{
    if (dir.empty() || fileName.empty())
        return fileName;
    // Both paths are made absolute and cleaned so that relative inputs and "a/../b" forms compare
    // as plain text.
    const QString base = QDir::cleanPath(QDir(QString::fromStdString(dir)).absolutePath());
    const QString file =
        QDir::cleanPath(QFileInfo(QString::fromStdString(fileName)).absoluteFilePath());
    // The trailing slash keeps "/proj" from matching "/project/x"; a root directory already ends
    // with one.
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    // Example: dir "/home/p" with "/home/p/sub/a.txt" gives "sub/a.txt"; a file outside the
    // directory is returned exactly as passed in, not in its cleaned form.
    if (!file.startsWith(prefix) || file.size() == prefix.size())
        return fileName;
    return file.mid(prefix.size()).toStdString();
}
