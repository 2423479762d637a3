// Edit handles of instruments on a sheet in the background: a picture on
// the second sheet of an opened project switches to a picture of another
// shape when a value arrives (typed into the receive simulation on the run
// page, as the user does), and grows to the new shape's height while its
// sheet is not shown. Its handle takes a picture of it in the new size.
// Qt lays out a widget that is not shown only when it is painted, and the
// picture's own resize handling then asks its handle for new bounds in the
// middle of the handle's painting.

#include "main_form_fixture.h"
#include "test_files.h"

#include "elements/uEditMode.h"
#include "elements/uIconButton.h"
#include "elements/uSheet.h"
#include "instruments/display/uDWPicture.h"
#include "shell/uMainForm.h"
#include "shell/uProjectCommands.h"

#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

class HiddenSheetHandles : public StartedMainForm
{
};

} // namespace

TEST_F(HiddenSheetHandles, PictureOnASheetInTheBackgroundChangesShape)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage square(40, 40, QImage::Format_RGB32);
    square.fill(Qt::darkGreen);
    ASSERT_TRUE(square.save(dir.filePath(QStringLiteral("a.png"))));
    QImage wide(80, 40, QImage::Format_RGB32);
    wide.fill(Qt::darkRed);
    ASSERT_TRUE(wide.save(dir.filePath(QStringLiteral("b.png"))));
    const QString path = dir.filePath(QStringLiteral("p.dash"));
    ASSERT_NO_FATAL_FAILURE(
        WriteFile(path, "DWSHEET\nname \"Eins\"\n"
                        "DWSHEET\nname \"Zwei\"\n"
                        "DWPICTURE\nsource \"#5\"\nposition x=20 y=30\nsize x=86 y=86\n"
                        "framewidth 3\npicQty 2\npicFile1 \"a.png\"\npicFile2 \"b.png\"\n"));
    const auto saved = TFileHandling::Dialogs;
    TFileHandling::Dialogs.OpenFile = [&](const QString &, const std::string &) {
        return path.toStdString();
    };
    TFileHandling::Dialogs.ShowMessage = [](const QString &) {};
    QTest::mouseClick(MainForm->IconButtonOeffnen, Qt::LeftButton);
    TFileHandling::Dialogs = saved;

    ASSERT_EQ(SheetList.size(), 2u);
    TSheet *second = SheetList[1];
    ASSERT_EQ(second->Elements.size(), 1u);
    auto *picture = qobject_cast<TDWPicture *>(second->Elements.front());
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->size(), QSize(86, 86));
    EXPECT_FALSE(second->isVisible());

    ClickTab(tabRun);
    ASSERT_EQ(MainTabBar->TabIndex, tabRun);
    QLineEdit *field = MainForm->EditSimulateRecv;
    ASSERT_TRUE(field->isVisible());
    field->clear();
    QTest::keyClicks(field, QStringLiteral("#5F2;"));
    QTest::keyClick(field, Qt::Key_Return);

    // The wide picture at the same width: half the height.
    EXPECT_EQ(picture->CurrentPicture, 2);
    EXPECT_EQ(picture->size(), QSize(86, 46));
    auto *handle = qobject_cast<TEditComp *>(picture->EditComp.data());
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->geometry(), QRect(20, 30, 86, 46));
    ASSERT_EQ(handle->Picture.size(), QSize(86, 46));
    // What the handle holds is the instrument as it paints itself.
    QPixmap now(picture->size());
    now.fill(Qt::transparent);
    // A sheet not shown holds its updates, and Qt draws no held widget, not
    // even into a picture.
    const TUpdatesLifted lifted(picture);
    picture->render(&now, QPoint(0, 0), QRegion(),
                    QWidget::DrawWindowBackground | QWidget::DrawChildren);
    EXPECT_EQ(handle->Picture.toImage(), now.toImage());
}
