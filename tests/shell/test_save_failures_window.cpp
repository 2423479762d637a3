// A save that fails, as the user meets it in the real main window: the
// project was opened, the disk filled up (or a size limit, a folder that
// takes no new file, a name that now leads to a device node or a FIFO), and
// the user clicks the save icon or presses Ctrl+S. The message box appears
// with the save error, the project file stays byte for byte, and no new file
// is left beside it.

#include "main_form_fixture.h"
#include "test_files.h"

#include "elements/uIconButton.h"
#include "elements/uSheet.h"
#include "files/uFileLoad.h"
#include "files/uPaths.h"
#include "shell/uProjectCommands.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace
{

const std::string OldProject = "DWSHEET\nname \"Alt\"\n# the old project, kept whole\n";
const QString SaveError =
    QStringLiteral("Fehler beim Speichern: Datei kann nicht geöffnet werden.");

// What the user saw of a message box: its text, whether it was shown and
// painted with text on it.
struct TSeenBox {
    QString Text;
    bool Painted = false;
};

// Runs the user's action and takes the message box it shows: looks at it
// while it is open and closes it with a click on OK, as the user does.
TSeenBox TakeMessageBox(const std::function<void()> &action)
{
    TSeenBox seen;
    bool done = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (done || !box || !box->isVisible())
            return;
        done = true;
        seen.Text = box->text();
        QLabel *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        seen.Painted = label && label->isVisible() && CountBlackPixels(label->grab().toImage()) > 0;
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    poll.start();
    action();
    WaitUntil([&] { return done; }, 20000);
    return seen;
}

class SaveFailuresInTheWindow;

// One way the save fails: Place writes the old project where it is opened
// from and gives its name; Break, after the open, makes the save fail;
// During holds what must be in force while the user saves.
struct TWindowFailure {
    const char *Name;
    std::function<std::string(SaveFailuresInTheWindow &)> Place;
    std::function<void(SaveFailuresInTheWindow &, const std::string &)> Break;
    std::function<std::shared_ptr<void>()> During;
};

class SaveFailuresInTheWindow : public StartedWithSettingsDir
{
public:
    std::string InWork(const char *name) const
    {
        return Work.filePath(QString::fromLatin1(name)).toStdString();
    }
    QTemporaryDir Work;
    std::unique_ptr<TFullFolder> Full;
    std::string Skip;

protected:
    void SetUp() override
    {
        ASSERT_TRUE(Work.isValid());
        StartedWithSettingsDir::SetUp();
        TFileHandling::Dialogs = TFileHandling::StandardDialogs();
    }
    void TearDown() override
    {
        TFileHandling::Dialogs = TFileHandling::StandardDialogs();
        StartedWithSettingsDir::TearDown();
        QFile::setPermissions(Work.filePath(QStringLiteral("ro")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Full.reset();
    }

    // The user opens the project through the open icon.
    void Open(const std::string &path)
    {
        TFileHandling::Dialogs.OpenFile = [path](const QString &, const std::string &) {
            return path;
        };
        QTest::mouseClick(MainForm->IconButtonOeffnen, Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_EQ(ProjectFileName, path);
        ASSERT_EQ(CurrentSheet->GetName(), "Alt");
    }
};

std::string PlainOld(SaveFailuresInTheWindow &t)
{
    WriteFile(QString::fromStdString(t.InWork("p.dash")), OldProject);
    return t.InWork("p.dash");
}

// After the open the project's name leads elsewhere: `make` makes what it
// leads to.
void Relink(const std::string &path, const std::string &to,
            const std::function<int(const char *)> &make)
{
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_EQ(make(to.c_str()), 0) << std::strerror(errno);
    ASSERT_EQ(::symlink(to.c_str(), path.c_str()), 0);
}

const TWindowFailure WindowFailures[] = {
    {"full file system",
     [](SaveFailuresInTheWindow &t) {
         const QString full = t.Work.filePath(QStringLiteral("full"));
         QDir().mkdir(full);
         t.Full = std::make_unique<TFullFolder>(full);
         if (!t.Full->Mounted) {
             t.Skip = t.Full->Why;
             return std::string();
         }
         WriteFile(full + QStringLiteral("/p.dash"), OldProject);
         return (full + QStringLiteral("/p.dash")).toStdString();
     },
     [](SaveFailuresInTheWindow &t, const std::string &) { ASSERT_TRUE(t.Full->Fill()); }, nullptr},
    {"file-size limit below the new text", PlainOld, nullptr,
     [] { return std::make_shared<TFileSizeLimit>(rlim_t(40)); }},
    {"writable file in a read-only folder",
     [](SaveFailuresInTheWindow &t) {
         const QString ro = t.Work.filePath(QStringLiteral("ro"));
         QDir().mkdir(ro);
         WriteFile(ro + QStringLiteral("/p.dash"), OldProject);
         return (ro + QStringLiteral("/p.dash")).toStdString();
     },
     [](SaveFailuresInTheWindow &t, const std::string &) {
         QFile::setPermissions(t.Work.filePath(QStringLiteral("ro")),
                               QFile::ReadOwner | QFile::ExeOwner);
     },
     [] { return std::make_shared<TReadOnlyRespected>(); }},
    {"name now a link to a device node", PlainOld,
     [](SaveFailuresInTheWindow &t, const std::string &path) {
         // A private node of the null device, never the system's own.
         if (::mknod(t.InWork("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
             t.Skip = "no device node can be made here: " + std::string(std::strerror(errno));
             return;
         }
         ASSERT_EQ(::unlink(path.c_str()), 0);
         ASSERT_EQ(::symlink("null", path.c_str()), 0);
     },
     nullptr},
    {"name now a link to a FIFO", PlainOld,
     [](SaveFailuresInTheWindow &t, const std::string &path) {
         Relink(path, t.InWork("fifo"), [](const char *p) { return ::mkfifo(p, 0600); });
     },
     nullptr},
};

class EveryWindowFailure : public SaveFailuresInTheWindow,
                           public ::testing::WithParamInterface<std::tuple<int, bool>>
{
};

} // namespace

TEST_P(EveryWindowFailure, ShowsTheSaveErrorAndKeepsTheFile)
{
    const auto [index, byKey] = GetParam();
    const TWindowFailure &f = WindowFailures[index];
    const std::string path = f.Place(*this);
    if (!Skip.empty()) {
        GTEST_SKIP() << Skip;
    }
    ASSERT_NO_FATAL_FAILURE(Open(path));
    if (f.Break) {
        ASSERT_NO_FATAL_FAILURE(f.Break(*this, path));
    }
    if (!Skip.empty()) {
        GTEST_SKIP() << Skip;
    }
    ASSERT_NE(TFileLoad::ProjectText(), OldProject);
    const std::string before = FolderState(Work.path());

    TSeenBox seen;
    {
        const std::shared_ptr<void> during = f.During ? f.During() : nullptr;
        seen = TakeMessageBox([byKey = byKey] {
            if (byKey)
                QTest::keyClick(CurrentSheet, Qt::Key_S, Qt::ControlModifier);
            else
                QTest::mouseClick(MainForm->IconButtonSave, Qt::LeftButton);
        });
    }
    EXPECT_EQ(seen.Text, SaveError);
    EXPECT_TRUE(seen.Painted);
    EXPECT_EQ(FolderState(Work.path()), before);
    EXPECT_FALSE(ProjectSaving);
    EXPECT_EQ(ProjectFileName, path); // the name stays the project's
}

INSTANTIATE_TEST_SUITE_P(SaveFailures, EveryWindowFailure,
                         ::testing::Combine(::testing::Range(0, int(std::size(WindowFailures))),
                                            ::testing::Bool()),
                         [](const auto &info) {
                             return TestCaseName(WindowFailures[std::get<0>(info.param)].Name) +
                                    (std::get<1>(info.param) ? "_CtrlS" : "_SaveIcon");
                         });

// The same clicks save when nothing stands in the way, also through a link to
// a regular file (the link stays a link).
TEST_F(SaveFailuresInTheWindow, TheSameClickSavesThroughALinkToARegularFile)
{
    ASSERT_TRUE(QDir(Work.path()).mkdir(QStringLiteral("real")));
    WriteFile(Work.filePath(QStringLiteral("real/p.dash")), OldProject);
    ASSERT_EQ(::symlink("real/p.dash", InWork("p.dash").c_str()), 0);
    ASSERT_NO_FATAL_FAILURE(Open(InWork("p.dash")));
    const std::string text = TFileLoad::ProjectText();
    QTest::mouseClick(MainForm->IconButtonSave, Qt::LeftButton);
    EXPECT_EQ(ReadFile(Work.filePath(QStringLiteral("real/p.dash"))), text);
    struct stat st = {};
    ASSERT_EQ(::lstat(InWork("p.dash").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(QDir(Work.filePath(QStringLiteral("real")))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("p.dash")});
}
