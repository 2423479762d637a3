// The input gate of a step's event passes, with input sent as the window
// system sends it (spontaneous): keys typed into a focused field during the
// passes of a step arrive after the step, whole and in order, at the field
// that has the focus then, and a shortcut typed among them fires in its
// place; a mouse press during a pass clicks nothing. And a field whose value
// the user sends holds a kept request from the click into it until the
// value is sent, and again once the user types into it.

#include "shell/uEventPass.h"

#include "elements/uPropertyEntries.h"

#include "test_wait.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

class EventPassKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&Window);
        layout->addWidget(First);
        layout->addWidget(Second);
        layout->addWidget(Button);
        QObject::connect(Button, &QPushButton::clicked, [this] { ++Clicks; });
        Window.show();
        Window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
        First->setFocus();
        ASSERT_TRUE(WaitUntil([this] { return First->hasFocus(); }));
    }

    // A step of three passes; `inFirst` runs in the first one, `between`
    // after it (the step's own work), and what each field shows is noted
    // after each pass.
    void Step(const std::function<void()> &inFirst, const std::function<void()> &between)
    {
        QTimer::singleShot(0, &Window, inFirst);
        for (int i = 0; i < 3; ++i) {
            PassEventsWithoutInput();
            SeenInStep.push_back((First->text() + Second->text()).toStdString());
            if (i == 0)
                between();
        }
    }

    QWidget Window;
    QLineEdit *First = new QLineEdit(&Window);
    QLineEdit *Second = new QLineEdit(&Window);
    QPushButton *Button = new QPushButton(QStringLiteral("Los"), &Window);
    int Clicks = 0;
    std::vector<std::string> SeenInStep;
};

} // namespace

TEST_F(EventPassKeys, KeysTypedDuringAStepArriveAfterItInOrderAtTheFocusOfThenAndClicksAreDropped)
{
    std::vector<std::string> textAtShortcut;
    QShortcut save(QKeySequence(Qt::CTRL | Qt::Key_S), &Window);
    QObject::connect(&save, &QShortcut::activated,
                     [&] { textAtShortcut.push_back(Second->text().toStdString()); });
    Step(
        [this] {
            QTest::keyClicks(First, QStringLiteral("ab"));
            QTest::keyClick(First, Qt::Key_S, Qt::ControlModifier);
            QTest::keyClicks(First, QStringLiteral("c"));
            QTest::mousePress(Button, Qt::LeftButton);
        },
        // The step moves the focus to the second field.
        [this] { Second->setFocus(); });
    QTest::mouseRelease(Button, Qt::LeftButton);

    EXPECT_EQ(SeenInStep, (std::vector<std::string>{"", "", ""})) << "keys arrived during the step";
    ASSERT_TRUE(WaitUntil([this] { return Second->text() == QStringLiteral("abc"); }))
        << "the field shows \"" << Second->text().toStdString() << '"';
    Settle(50);
    EXPECT_EQ(First->text(), QString());
    EXPECT_EQ(Second->text(), QStringLiteral("abc"));
    EXPECT_EQ(textAtShortcut, std::vector<std::string>{"ab"}) << "the shortcut out of its place";
    EXPECT_EQ(Clicks, 0) << "a press during the pass clicked";

    // Outside a step the gate lets everything through at once.
    QTest::keyClicks(Second, QStringLiteral("d"));
    EXPECT_EQ(Second->text(), QStringLiteral("abcd"));
    QTest::mouseClick(Button, Qt::LeftButton);
    EXPECT_EQ(Clicks, 1);
}

TEST_F(EventPassKeys, ASendFieldHoldsAKeptRequestFromTheClickIntoItUntilItsValueIsSent)
{
    MarkAsSendField(First);
    Second->setFocus();
    ASSERT_TRUE(WaitUntil([this] { return Second->hasFocus(); }));
    int runs = 0;
    const auto request = [&runs] { ++runs; };
    EXPECT_FALSE(
        KeptForAfterStep(TKeptRequest::SheetSelection, request, TKeepWhile::AStepOrTheUsersAnswer))
        << "kept by nothing";
    QTest::mouseClick(First, Qt::LeftButton);
    ASSERT_TRUE(First->hasFocus());
    ASSERT_TRUE(
        KeptForAfterStep(TKeptRequest::SheetSelection, request, TKeepWhile::AStepOrTheUsersAnswer))
        << "not kept while the user is in the field";
    EXPECT_FALSE(KeptForAfterStep(TKeptRequest::PageSwitch, request, TKeepWhile::AStepOrAWindow))
        << "a page switch waits for a field the user is in";
    QTest::keyClicks(First, QStringLiteral("12"));
    Settle(150);
    EXPECT_EQ(runs, 0) << "ran while the user typed";
    // Return sends the value (as the controls do).
    SentFromField(First);
    ASSERT_TRUE(WaitUntil([&runs] { return runs == 1; })) << "the kept request never ran";
    EXPECT_FALSE(
        KeptForAfterStep(TKeptRequest::SheetSelection, request, TKeepWhile::AStepOrTheUsersAnswer))
        << "kept after the value was sent";
    QTest::keyClicks(First, QStringLiteral("3"));
    EXPECT_TRUE(
        KeptForAfterStep(TKeptRequest::SheetSelection, request, TKeepWhile::AStepOrTheUsersAnswer))
        << "not kept while the user types again";
    SentFromField(First);
    ASSERT_TRUE(WaitUntil([&runs] { return runs == 2; }));
    EXPECT_EQ(First->text(), QStringLiteral("123"));
}
