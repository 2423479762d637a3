// libFuzzer target: arbitrary bytes as a whole project file, through the
// real program (main window, sheets, every instrument and interface class)
// on the offscreen platform: open, save, open the saved file, save again.
// The two saves must be equal byte for byte, and every save must succeed.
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

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QApplication app(*argc, *argv);
    QApplication::setQuitOnLastWindowClosed(false);
    Dir = new QTemporaryDir;
    TSettingLoad::FileNameOverride = PathOf("dashwerk.settings");
    TFormLoadSave::PauseMs = 0;
    new TMainForm;
    GlobalInit();
    SetDialogSeam(&Quiet);
    TFileHandling::Dialogs.ShowMessage = [](const QString &) {};
    Settle();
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
    return 0;
}
