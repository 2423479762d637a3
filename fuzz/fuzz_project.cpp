// libFuzzer target: arbitrary bytes as a whole project file, through the
// real program (main window, sheets, every instrument and interface class)
// on the offscreen platform: open, save, open the saved file, save again.
// The two saves must be equal byte for byte, and every save must succeed.
//
// The load ends with the edit handles of the current sheet taking a picture
// of each instrument, which paints it with what the input gave. Each input
// is closed again (a new project) before the next one comes.
//
// One application and one main window serve every input, as in the program
// a project is opened after another. The load/save progress window is left
// out: it only takes a picture of the window, which costs more than all the
// rest. At the end of the run the window and the hub go before the
// application, in the program's own order (GlobalDone), so the process ends
// cleanly. The project of an input is gone by then: some of what it builds
// (charts) needs process-wide objects of the libraries that exit() may have
// freed already.
//
// Run with QT_QPA_PLATFORM=offscreen.

#include "elements/uDialogSeam.h"
#include "files/uFileLoad.h"
#include "files/uGlobalSettings.h"
#include "shell/uFormLoadSave.h"
#include "shell/uMainForm.h"
#include "shell/uProjectCommands.h"
#include "shell/uStartup.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

// No dialog ever waits for an answer.
class TQuietDialogs final : public TDialogSeam
{
public:
    bool ExecuteColor(QWidget *, TColorDialogData &) override { return false; }
    bool ExecuteFont(QWidget *, TFontDialogData &) override { return false; }
    bool ExecuteFile(QWidget *, TFileDialogData &) override { return false; }
    void ShowMessage(QWidget *, const QString &) override {}
};

QApplication *App = nullptr;
QTemporaryDir *Dir = nullptr;
TQuietDialogs Quiet;

std::string PathOf(const char *name)
{
    return Dir->filePath(QString::fromLatin1(name)).toStdString();
}

std::string ReadAll(const std::string &name)
{
    QFile f(QString::fromStdString(name));
    if (!f.open(QIODevice::ReadOnly))
        std::abort();
    return f.readAll().toStdString();
}

void Settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void SaveTo(const std::string &name)
{
    ProjectFileName = name;
    if (!TFileLoad::SaveProject())
        std::abort();
}

// Runs when libFuzzer ends the process with exit(), before the objects
// that Qt and the program declared earlier go.
void Finish()
{
    Settle();
    GlobalDone();
    Settle();
    delete App;
    App = nullptr;
    delete Dir;
    Dir = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    App = new QApplication(*argc, *argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // Saving syncs the file to disk; in memory that costs nothing.
    const QString shm = QStringLiteral("/dev/shm");
    Dir = QFileInfo(shm).isWritable()
              ? new QTemporaryDir(shm + QStringLiteral("/fuzz_project-XXXXXX"))
              : new QTemporaryDir;
    TSettingLoad::FileNameOverride = PathOf("dashwerk.settings");
    TFormLoadSave::PauseMs = 0;
    new TMainForm;
    GlobalInit();
    SetDialogSeam(&Quiet);
    TFileHandling::Dialogs.ShowMessage = [](const QString &) {};
    Settle();
    TFileLoad::Progress = nullptr;
    std::atexit(Finish);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string input = PathOf("in.dash");
    {
        QFile f(QString::fromStdString(input));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    (void)FileHandling->LoadProjectFile(input);
    Settle();
    SaveTo(PathOf("first.dash"));
    if (!FileHandling->LoadProjectFile(PathOf("first.dash")))
        std::abort();
    Settle();
    SaveTo(PathOf("second.dash"));
    if (ReadAll(PathOf("first.dash")) != ReadAll(PathOf("second.dash")))
        std::abort();
    FileHandling->NewProject();
    Settle();
    return 0;
}
