// Embedded modal dialogs and the About box, inside a stand-in main window.
#include "elements/uDrawHelpers.h"
#include "elements/uLangText.h"
#include "shell/uAbout.h"
#include "shell/uEmbeddedModal.h"
#include "shell/uPictures.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace
{

// Converts Qt's colour to the program's TColor, so a shown pixel can be compared directly with
// integer colour constants such as 0xE9E4E0u and 0x808080u.
TColor Px(const QImage &img, int x, int y)
{
    return QColorToColor(img.pixelColor(x, y));
}

// A main window stand-in: a plain coloured window whose close can be refused.
class THostWindow : public QWidget
{
public:
    // When false, closeEvent ignores the event and the window stays open;
    // ClosingTheWindowCancelsThenAsksTheWindow uses this to check that a close during a modal loop
    // still reaches this rule.
    bool AllowClose = true;
    // Counts every close event the window receives, whether it was accepted or refused, so the
    // tests can tell how often the window was asked.
    int CloseQueries = 0;

protected:
    void closeEvent(QCloseEvent *e) override
    {
        // Counting happens before the decision, so refused closes are counted too.
        ++CloseQueries;
        if (AllowClose)
            e->accept();
        else
            e->ignore();
    }
};

// A settings-like form: a field in which Esc is typed.
class TTestForm : public QWidget
{
public:
    QLineEdit *Field;
    explicit TTestForm(int w, int h)
    {
        resize(w, h);
        // The title is what the manager's title label shows when an item's Title is empty, as
        // checked at the end of SettingsButtonsAndCancelPaths.
        setWindowTitle("Testformular");
        Field = new QLineEdit(this);
        // The field gets focus and key presses in the Esc and typing checks.
        Field->setGeometry(10, 10, 150, 24);
    }
};

class DlgEmbeddedModal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every message the manager reports goes into Errors, so tests can check for an exact list
        // of messages or an empty one; the lambda captures this fixture, so it must be removed in
        // TearDown.
        TEmbeddedModalFormManager::SetErrorMessageHandler(
            [this](const QString &s) { Errors.push_back(s); });
        Host = std::make_unique<THostWindow>();
        // 954 x 524 is the size the layout numbers in the tests are worked out from, for example a
        // centre area top of 80 = (524 - 364) / 2.
        Host->resize(954, 524);
        QPalette pal = Host->palette();
        // A pure red background gives the paled picture a known colour: PaledSnapshot expects
        // 223,143,143 outside the dialog.
        pal.setColor(QPalette::Window, QColor(255, 0, 0));
        Host->setPalette(pal);
        Host->setAutoFillBackground(true);
        Manager = new TEmbeddedModalFormManager(Host.get());
        // The title and button bars are expected to show exactly this colour.
        Manager->SetColor(0xE9E4E0);
        Host->show();
        // Geometry and screen grabs are only meaningful once the window is actually exposed; the
        // fatal assert stops the test otherwise.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Host.get()));
    }
    void TearDown() override
    {
        // The host goes first, then the handler is cleared, so no later test writes into this
        // fixture's Errors.
        Host.reset();
        TEmbeddedModalFormManager::SetErrorMessageHandler(nullptr);
    }

    // Runs `action` inside the modal loop; a watchdog cancels a dialog that
    // a failed check left open.
    static void During(std::function<void()> action) { QTimer::singleShot(0, std::move(action)); }
    void Watchdog()
    {
        // QPointer becomes null if the manager is destroyed before the timer fires, so a late
        // timer touches nothing.
        QPointer<TEmbeddedModalFormManager> m = Manager;
        QTimer::singleShot(20000, [m] {
            // Only a dialog still waiting is cancelled; ShowModal then returns false and the
            // failed check shows up instead of a hung test.
            if (m && !m->Done())
                m->CancelClick();
        });
    }

    std::unique_ptr<THostWindow> Host;
    TEmbeddedModalFormManager *Manager = nullptr;
    std::vector<QString> Errors;
};

} // namespace

TEST(DlgPaling, PixelRule)
{
    // Each case maps an input pixel to its expected paled value: white stays white, black and pure
    // red and blue are lightened, and mid grey moves towards white.
    struct Case {
        QRgb in, out;
    } cases[] = {
        {qRgb(255, 255, 255), qRgb(255, 255, 255)}, {qRgb(0, 0, 0), qRgb(127, 127, 127)},
        {qRgb(255, 0, 0), qRgb(223, 143, 143)},     {qRgb(0, 0, 255), qRgb(143, 143, 223)},
        {qRgb(128, 128, 128), qRgb(192, 192, 192)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TEmbeddedModalFormManager::PalePixel(c.in), c.out) << std::hex << c.in;
}

TEST_F(DlgEmbeddedModal, AboutLayoutAndOk)
{
    auto *about = new TFormAbout;
    // The item wraps the About form; the form stays hidden until ShowModal runs.
    std::unique_ptr<TEmbeddedModalFormItem> item(CreateAboutItem(Manager, about));
    ASSERT_TRUE(item->Valid());
    EXPECT_FALSE(about->isVisible());
    // The form asks for 592 pixels, which is more than the 524-pixel host can give, and that is
    // what forces the scrolling checked below.
    EXPECT_EQ(about->minimumHeight(), 592);

    bool checked = false;
    Watchdog();
    During([&] {
        checked = true;
        EXPECT_TRUE(Manager->isVisible());
        EXPECT_FALSE(Manager->Done());
        EXPECT_EQ(Manager->geometry(), Host->rect());
        // The window (524 high) is lower than the form (592) plus 160: the
        // centre area gets the height 364 and a scroll bar's width more.
        const int sb = Manager->CentreArea->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        // The centre area is the form's 720 width plus a vertical scroll bar, because the form
        // scrolls inside it.
        const int w = 720 + sb;
        const QRect c = Manager->CentreArea->geometry();
        EXPECT_EQ(c, QRect((954 - w) / 2, 80, w, 364));
        // The button bar is 50 high and sits directly below the centre area, at its top plus 364.
        EXPECT_EQ(Manager->ButtonBar->geometry(), QRect(c.left(), c.top() + 364, w, 50));
        EXPECT_EQ(Manager->TitleBar->geometry(), QRect(c.left(), c.top() - 35, w, 35));
        // The frame adds one pixel on each side and spans title bar, centre and button bar: height
        // 1 + 35 + 364 + 50 + 1 = 364 + 87, top 36 above the centre.
        EXPECT_EQ(Manager->Frame->geometry(), QRect(c.left() - 1, c.top() - 36, w + 2, 364 + 87));
        EXPECT_TRUE(Manager->OkButton->isVisible());
        EXPECT_FALSE(Manager->CloseButton->isVisible());
        // The OK button is 100 wide and ends 10 pixels before the right edge of the bar: x = w -
        // 110.
        EXPECT_EQ(Manager->OkButton->geometry(), QRect(w - 110, 9, 100, 32));
        EXPECT_EQ(Manager->OkButton->text(), QString("OK"));
        EXPECT_TRUE(Manager->TitleBar->isVisible());
        EXPECT_EQ(Manager->TitleLabel->text(), QString::fromUtf8("Über Dashwerk"));
        EXPECT_EQ(Manager->TitleLabel->pos(), QPoint(12, 7));
        EXPECT_TRUE(Manager->TitleLabel->font().bold());
        EXPECT_TRUE(about->isVisible());
        // The About item shows only OK, and it holds the focus, so Return or Esc act on the dialog
        // at once.
        EXPECT_TRUE(Manager->OkButton->hasFocus());
        // The form scrolls inside the centre area.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return Manager->CentreArea->verticalScrollBar()->isVisible(); }, 5000));
        // The click ends the modal loop with the OK result, which makes ShowModal return true.
        QTest::mouseClick(Manager->OkButton, Qt::LeftButton);
    });
    // ShowModal blocks in its own loop, runs the lambda queued by During inside it, and returns
    // only when the dialog ends.
    EXPECT_TRUE(item->ShowModal());
    EXPECT_TRUE(checked);
    EXPECT_TRUE(Manager->isHidden());
    EXPECT_FALSE(about->isVisible());
    EXPECT_TRUE(Manager->Done());
    EXPECT_TRUE(Errors.empty());
}

TEST_F(DlgEmbeddedModal, SettingsButtonsAndCancelPaths)
{
    auto *form = new TTestForm(400, 200);
    // The same item is shown modally several times below; each section tests one way of ending the
    // dialog.
    TEmbeddedModalFormItem item(Manager, form);
    item.ShowCloseButton = true;
    item.CloseCaption = LangText("ulangstrings.sabbrechen");
    item.Title = LangText("ulangstrings.sglobaleeinst");
    item.ShowTitleBar = true;

    // The window is tall enough: no scroll bar, the form's own size.
    Watchdog();
    During([&] {
        const QRect c = Manager->CentreArea->geometry();
        // The form fits, so it keeps its 400 x 200 size and is centred: x = 277, y = 162.
        EXPECT_EQ(c, QRect((954 - 400) / 2, (524 - 200) / 2, 400, 200));
        EXPECT_EQ(Manager->OkButton->geometry(), QRect(400 - 220, 9, 100, 32));
        // With both buttons shown, Close takes the right slot (x = 290) and OK moves one slot left
        // (x = 180), leaving a 10-pixel gap between them.
        EXPECT_EQ(Manager->CloseButton->geometry(), QRect(400 - 110, 9, 100, 32));
        EXPECT_EQ(Manager->CloseButton->text(), QString("Abbrechen"));
        EXPECT_TRUE(Manager->CloseButton->isVisible());
        QTest::mouseClick(Manager->CloseButton, Qt::LeftButton);
    });
    // The close button ends the dialog as cancelled.
    EXPECT_FALSE(item.ShowModal());

    // Esc typed in a field of the form cancels.
    During([&] {
        form->Field->setFocus();
        QTest::keyClick(form->Field, Qt::Key_Escape);
    });
    EXPECT_FALSE(item.ShowModal());
    EXPECT_TRUE(Manager->isHidden());

    // Esc on a button cancels too.
    During([&] { QTest::keyClick(Manager->OkButton, Qt::Key_Escape); });
    EXPECT_FALSE(item.ShowModal());

    // Other keys reach the field as usual.
    During([&] {
        form->Field->setFocus();
        QTest::keyClicks(form->Field, "abc");
        EXPECT_EQ(form->Field->text(), QString("abc"));
        // Return on the OK button confirms, and the text typed into the field stays there.
        QTest::keyClick(Manager->OkButton, Qt::Key_Return);
    });
    EXPECT_TRUE(item.ShowModal());

    // A click beside the dialog, on the paled picture.
    During([&] { QTest::mouseClick(Manager->Snapshot, Qt::LeftButton, {}, QPoint(5, 5)); });
    EXPECT_FALSE(item.ShowModal());

    // An empty title shows the form's caption.
    item.Title.clear();
    During([&] {
        EXPECT_EQ(Manager->TitleLabel->text(), QString("Testformular"));
        Manager->OkClick();
    });
    EXPECT_TRUE(item.ShowModal());
}

TEST_F(DlgEmbeddedModal, PaledSnapshot)
{
    auto *form = new TTestForm(200, 100);
    TEmbeddedModalFormItem item(Manager, form);
    During([&] {
        const QImage &img = Manager->SnapshotImage();
        // The snapshot is a picture of the whole host window.
        ASSERT_EQ(img.size(), Host->size());
        // The host is red: paled red everywhere outside the dialog.
        EXPECT_EQ(img.pixel(3, 3), qRgb(223, 143, 143));
        EXPECT_EQ(Manager->Snapshot->geometry(), Host->rect());
        const QImage shown = Manager->grab().toImage();
        // What the manager shows matches the paled picture, not the live red of the host.
        EXPECT_EQ(Px(shown, 3, 3), QColorToColor(QColor(223, 143, 143)));
        // The title and button bars carry the bar colour.
        EXPECT_EQ(Px(shown, Manager->ButtonBar->x() + 3, Manager->ButtonBar->y() + 3), 0xE9E4E0u);
        // One grey pixel of frame around the dialog.
        const QRect c = Manager->CentreArea->geometry();
        // The pixel just left of the centre area is the frame line, 0x808080.
        EXPECT_EQ(Px(shown, c.left() - 1, c.top() + 5), 0x808080u);
        Manager->OkClick();
    });
    EXPECT_TRUE(item.ShowModal());
}

TEST_F(DlgEmbeddedModal, ResizeCancels)
{
    auto *form = new TTestForm(300, 100);
    TEmbeddedModalFormItem item(Manager, form);
    Watchdog();
    // Resizing the host while the loop waits ends the dialog as cancelled and hides the form.
    During([&] { Host->resize(800, 500); });
    EXPECT_FALSE(item.ShowModal());
    EXPECT_TRUE(Manager->isHidden());
    EXPECT_FALSE(form->isVisible());
    // The manager follows the host's new size even though the dialog is closed.
    EXPECT_EQ(Manager->geometry(), QRect(0, 0, 800, 500));

    // The next dialog opens normally at the new size.
    During([&] {
        // The next layout uses the new size: ((800 - 300) / 2, (500 - 100) / 2) = (250, 200).
        EXPECT_EQ(Manager->CentreArea->geometry(), QRect(250, 200, 300, 100));
        Manager->OkClick();
    });
    EXPECT_TRUE(item.ShowModal());
}

TEST_F(DlgEmbeddedModal, ClosingTheWindowCancelsThenAsksTheWindow)
{
    auto *form = new TTestForm(300, 100);
    TEmbeddedModalFormItem item(Manager, form);
    Host->AllowClose = false;
    Watchdog();
    During([&] { Host->close(); });
    EXPECT_FALSE(item.ShowModal());
    // Closing during the loop cancels the dialog and then passes the close on to the window
    // exactly once; the window's own rule decides the result.
    EXPECT_EQ(Host->CloseQueries, 1);
    EXPECT_TRUE(Host->isVisible()); // the window's own rule refused

    // Outside a modal loop the window's close is not touched.
    Host->AllowClose = true;
    Host->close();
    // The second close is counted by the window's own handler and, now allowed, hides the window.
    EXPECT_EQ(Host->CloseQueries, 2);
    EXPECT_FALSE(Host->isVisible());
}

TEST_F(DlgEmbeddedModal, ModelessShowAndClose)
{
    auto *form = new TTestForm(300, 100);
    TEmbeddedModalFormItem item(Manager, form);
    item.ShowOkButton = false;
    // Show returns at once without a loop, so Done is already true while the dialog stays visible.
    item.Show();
    EXPECT_TRUE(Manager->Done());
    EXPECT_TRUE(Manager->isVisible());
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(Manager->ButtonBar->isVisible());
    // Without buttons and title bar the frame is two pixels larger than the area.
    EXPECT_EQ(Manager->Frame->height(), 102);
    // The item shown last is the manager's current item.
    EXPECT_EQ(Manager->CurrentItem(), &item);
    // A resize without a waiting loop leaves the dialog alone.
    Host->resize(900, 500);
    EXPECT_TRUE(Manager->isVisible());
    item.Close();
    EXPECT_TRUE(Manager->isHidden());
    EXPECT_FALSE(form->isVisible());
    // A second Close on an already hidden dialog is expected to change nothing.
    item.Close(); // hidden: nothing
    EXPECT_TRUE(Manager->isHidden());

    // Close while a modal loop waits ends it as cancelled.
    item.ShowOkButton = true;
    // Close queued into the loop ends ShowModal with false, the same as a cancel.
    During([&] { item.Close(); });
    EXPECT_FALSE(item.ShowModal());
    EXPECT_TRUE(Manager->isHidden());
}

TEST_F(DlgEmbeddedModal, MessageBoxWidthRule)
{
    struct Case {
        int hostWidth, expectWidth;
    } cases[] = {{954, 500}, {661, 500}, {660, 500}, {600, 440}, {200, 100}};
    for (const auto &c : cases) {
        Host->resize(c.hostWidth, 524);
        // The resize is processed before the message box lays itself out.
        QCoreApplication::processEvents();
        int seen = -1;
        During([&] {
            seen = Manager->MessagePanel->width();
            EXPECT_TRUE(Manager->MessagePanel->isVisible());
            EXPECT_FALSE(Manager->CentreArea->isVisible());
            EXPECT_FALSE(Manager->TitleBar->isVisible());
            // The message box uses the same OK placement rule, its right edge minus 110.
            EXPECT_EQ(Manager->OkButton->geometry().left(), seen - 110);
            EXPECT_TRUE(Manager->OkButton->hasFocus());
            Manager->OkClick();
        });
        Manager->ShowMessageBox("Kurzer Text.");
        EXPECT_EQ(seen, c.expectWidth) << c.hostWidth;
        EXPECT_TRUE(Manager->isHidden());
        // The message text is cleared again after the box closes.
        EXPECT_TRUE(Manager->MessageText->toPlainText().isEmpty());
    }
}

TEST_F(DlgEmbeddedModal, MessageBoxHeights)
{
    // A short text: the dialog is 25 pixels higher than the wrapped text.
    const QString shortText = "Eine Zeile.";
    During([&] {
        const int th = Manager->TextHeight(shortText);
        EXPECT_GT(th, 1);
        // Worked example: a text height th gives a text box th + 10 high at y = 10 and a panel th
        // + 25 high; the text box is 490 wide, 10 less than the panel.
        EXPECT_EQ(Manager->MessagePanel->height(), th + 25);
        EXPECT_EQ(Manager->MessageText->height(), th + 10);
        EXPECT_EQ(Manager->MessageText->geometry().topLeft(), QPoint(5, 10));
        EXPECT_EQ(Manager->MessageText->width(), 490);
        // A text that fits needs no scroll bar, so none is shown.
        EXPECT_EQ(Manager->MessageText->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        Manager->OkClick();
    });
    Manager->ShowMessageBox(shortText);

    // A text longer than the window is tall: scroll bar, window height - 175.
    Host->resize(954, 300);
    QCoreApplication::processEvents();
    QString longText;
    for (int i = 0; i < 60; ++i)
        longText += "Dies ist eine lange Hilfezeile, die umgebrochen wird. ";
    During([&] {
        // A text too tall for the 300-high host is capped: the box is 300 - 175 = 125 high, the
        // panel 300 - 160 = 140, and the scroll bar is always shown.
        EXPECT_EQ(Manager->MessageText->height(), 300 - 175);
        EXPECT_EQ(Manager->MessagePanel->height(), 300 - 160);
        EXPECT_EQ(Manager->MessageText->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        // Esc on the OK button also closes a message box.
        QTest::keyClick(Manager->OkButton, Qt::Key_Escape);
    });
    Manager->ShowMessageBox(longText);
    EXPECT_TRUE(Manager->isHidden());

    // An empty text still measures as 1, not 0.
    EXPECT_EQ(Manager->TextHeight(QString()), 1);
}

TEST_F(DlgEmbeddedModal, HelpTextWithTitle)
{
    During([&] {
        EXPECT_TRUE(Manager->TitleBar->isVisible());
        EXPECT_EQ(Manager->TitleLabel->text(), QString("Hilfe"));
        EXPECT_FALSE(Manager->CloseButton->isVisible());
        // The frame takes the title bar in.
        const QRect c = Manager->MessagePanel->geometry();
        // The frame starts 36 pixels above the panel: one frame line plus the 35-pixel title bar.
        EXPECT_EQ(Manager->Frame->geometry().top(), c.top() - 36);
        QTest::mouseClick(Manager->OkButton, Qt::LeftButton);
    });
    Manager->ShowText(LangText("ulangstrings.shelp"), "Hilfetext");
    // After the call the shared message item no longer has the title bar flag set, so a later
    // plain message box has no title bar.
    EXPECT_FALSE(Manager->MessageItem->ShowTitleBar);
    EXPECT_TRUE(Manager->isHidden());
}

TEST_F(DlgEmbeddedModal, ItemsWithoutManagerOrForm)
{
    auto lone = std::make_unique<TTestForm>(10, 10); // never docked: stays ours
    TEmbeddedModalFormItem noManager(nullptr, lone.get());
    EXPECT_FALSE(noManager.Valid());
    EXPECT_FALSE(noManager.ShowModal());
    noManager.Show();
    noManager.Close();
    TEmbeddedModalFormItem noForm(Manager, nullptr);
    EXPECT_FALSE(noForm.Valid());
    EXPECT_FALSE(noForm.ShowModal());
    // Exactly two messages are expected: the invalid Show and Close calls, and the second
    // ShowModal, add none beyond one per missing piece.
    ASSERT_EQ(Errors.size(), 2u);
    EXPECT_EQ(Errors[0], QString("EmbeddedModalForm - ERROR: Missing reference to a "
                                 "EmbeddedModalFormManager."));
    EXPECT_EQ(
        Errors[1],
        QString("EmbeddedModalForm - ERROR: Create instance of embedded form before passing."));
    // Neither invalid item showed the manager.
    EXPECT_TRUE(Manager->isHidden());
}

TEST_F(DlgEmbeddedModal, OwnerThatIsNoWindow)
{
    auto *inner = new QWidget(Host.get());
    inner->setGeometry(0, 0, 600, 400);
    inner->show();
    // The manager's owner is a child widget, not a top-level window.
    auto *m = new TEmbeddedModalFormManager(inner);
    TEmbeddedModalFormItem item(m, new TTestForm(100, 50));
    During([&] { m->OkClick(); });
    // The manager reports the wrong owner type but the dialog still runs and confirms.
    EXPECT_TRUE(item.ShowModal());
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], QString("EmbeddedModalForm - ERROR: Owner of EmbeddedModalFormManager "
                                 "has to be of type TForm"));
}

TEST(DlgAbout, TextsAndLanguageChange)
{
    TFormAbout about;
    // The About form's own size, 720 x 592, is what the embedded layout above is worked out from.
    EXPECT_EQ(about.size(), QSize(720, 592));
    EXPECT_EQ(about.Label1->text(), QString("Dashwerk"));
    EXPECT_EQ(about.Label1->pos(), QPoint(16, 8));
    EXPECT_EQ(about.MemoVersion->geometry(), QRect(16, 48, 691, 88));
    EXPECT_EQ(about.MemoLibs->geometry(), QRect(16, 136, 693, 155));
    EXPECT_EQ(about.MemoInfo->geometry(), QRect(16, 291, 691, 267));
    EXPECT_EQ(about.RunningCheetah1->geometry(), QRect(568, 8, 144, 118));

    // FillTexts fills the three memo fields from the current language texts.
    about.FillTexts();
    QStringList lines = about.MemoVersion->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QString("Version: V1.6 (ARMV6Linux)"));
    EXPECT_EQ(lines[1], QString("Datum: 12.02.2020"));
    EXPECT_TRUE(about.MemoLibs->toPlainText().contains("Qt 6"));
    EXPECT_TRUE(about.MemoLibs->toPlainText().contains("libcurl"));
    EXPECT_FALSE(about.MemoInfo->toPlainText().isEmpty());

    // Changed language texts show up once FillTexts runs again; ResetLangTexts restores the
    // defaults so later tests see the default texts.
    SetLangText("uabout.saboutversion", "Release: ");
    SetLangText("uabout.saboutdate", "Date: ");
    about.FillTexts();
    lines = about.MemoVersion->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QString("Release: V1.6 (ARMV6Linux)"));
    EXPECT_EQ(lines[1], QString("Date: 12.02.2020"));
    ResetLangTexts();

    // Anchored right: wider form, wider texts, the animation follows the edge.
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    // Widening the form by 100 adds 100 to the right-anchored widths (691 to 791, 693 to 793) and
    // moves the animation from x 568 to 668.
    about.resize(820, 592);
    QCoreApplication::processEvents();
    EXPECT_EQ(about.MemoVersion->width(), 791);
    EXPECT_EQ(about.MemoLibs->width(), 793);
    EXPECT_EQ(about.RunningCheetah1->x(), 668);
}

TEST(DlgAbout, Pictures)
{
    const QImage bg = BuiltinPicture("Background");
    // The background is exactly as large as the animation widget, 144 x 118.
    EXPECT_EQ(bg.size(), QSize(144, 118));
    EXPECT_EQ(bg.depth(), 24);
    for (int i = 1; i <= 8; ++i) {
        const QImage f = BuiltinPicture("RunCheetah" + std::to_string(i));
        // Each of the eight frames is 133 x 63 and uses between 1 and 16 colours.
        ASSERT_EQ(f.size(), QSize(133, 63)) << i;
        EXPECT_LE(f.colorCount(), 16);
        EXPECT_GT(f.colorCount(), 0);
        if (i > 1) {
            // Neighbouring frames differ, so each tick changes what is drawn.
            EXPECT_NE(f, BuiltinPicture("RunCheetah" + std::to_string(i - 1)));
        }
    }
    // There is no ninth frame, and picture names are matched case-sensitively.
    EXPECT_TRUE(BuiltinPicture("RunCheetah9").isNull());
    EXPECT_TRUE(BuiltinPicture("background").isNull());
}

TEST(DlgAbout, AnimationCyclesThroughEightFrames)
{
    TRunningCheetah c;
    // The timer is still set up and running, as the next lines check; with this flag off, only
    // Tick advances the frame.
    c.Animated = false; // ticks by hand only
    EXPECT_EQ(c.size(), QSize(144, 118));
    // Equal minimum and maximum sizes keep the widget at its fixed 144 x 118.
    EXPECT_EQ(c.minimumSize(), c.maximumSize());
    EXPECT_EQ(c.Timer->interval(), 50);
    EXPECT_TRUE(c.Timer->isActive());
    EXPECT_EQ(c.FrameIndex, 0);

    auto frameShown = [&](int n) {
        const QImage shot = c.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage want =
            BuiltinPicture("RunCheetah" + std::to_string(n)).convertToFormat(QImage::Format_RGB32);
        // The frame is drawn at offset (6, 28) inside the background.
        return shot.copy(6, 28, 133, 63) == want;
    };
    EXPECT_TRUE(frameShown(1));
    c.Tick();
    EXPECT_EQ(c.FrameIndex, 1);
    EXPECT_TRUE(frameShown(2));
    // Seven more ticks make eight in all, which wraps FrameIndex from 7 back to 0, so frame 1 is
    // shown again.
    for (int i = 0; i < 7; ++i)
        c.Tick();
    EXPECT_EQ(c.FrameIndex, 0);
    EXPECT_TRUE(frameShown(1));
    // Outside the frame the background shows.
    const QImage shot = c.grab().toImage();
    // The pixel at (2, 2) lies outside the frame's rectangle, so it shows the background.
    EXPECT_EQ(shot.pixelColor(2, 2),
              BuiltinPicture("Background").convertToFormat(QImage::Format_RGB32).pixelColor(2, 2));
}

TEST(DlgAbout, AnimationRunsByItself)
{
    TRunningCheetah c;
    // With the default settings the 50 ms timer advances the frame by itself; the check polls for
    // up to 5 s.
    QTRY_VERIFY_WITH_TIMEOUT(c.FrameIndex != 0, 5000);
}
