// The send animation and its deferred request from worker threads.
#include "elements/uDrawHelpers.h"
#include "elements/uSendAnimation.h"

#include <QPointer>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace
{

TColor Px(const QImage &img, int x, int y)
{
    return QColorToColor(img.pixelColor(x, y));
}

struct Receiver : QObject {
    std::vector<std::pair<QWidget *, int>> Got;
    bool event(QEvent *e) override
    {
        if (e->type() == MsgSendAnimation) {
            auto *ev = static_cast<TSendAnimationEvent *>(e);
            Got.emplace_back(ev->Element, ev->Result);
            return true;
        }
        return QObject::event(e);
    }
};

} // namespace

TEST(WidSendAnimation, BarPlaceColourAndSteps)
{
    struct Case {
        int result;
        TColor colour;
    } cases[] = {{1, 0x008000}, {2, 0x00FFFF}, {3, 0x0000FF}, {7, 0xFFFFFF}};
    for (const auto &c : cases) {
        QWidget control;
        control.resize(200, 50);
        QPointer<TAnim> anim = TAnim::Create(&control, control.width(), 6, c.result);
        ASSERT_TRUE(anim);
        QPointer<QWidget> bar = anim->Bar;
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->geometry(), QRect(120, 0, 40, 6));
        EXPECT_EQ(anim->Stride, 13);
        EXPECT_EQ(Px(bar->grab().toImage(), 20, 3), c.colour) << c.result;
        // It slides right by 13 pixels per step and removes itself after six.
        QTRY_VERIFY_WITH_TIMEOUT(!bar || bar->x() > 120, 5000);
        if (bar) {
            EXPECT_EQ((bar->x() - 120) % 13, 0);
        }
        QTRY_VERIFY_WITH_TIMEOUT(anim.isNull(), 5000);
        EXPECT_TRUE(bar.isNull());
    }
}

TEST(WidSendAnimation, NarrowControlAndOthersAtOnce)
{
    QWidget control;
    control.resize(50, 20);
    QPointer<TAnim> a1 = TAnim::Create(&control, control.width(), 6, 1);
    QPointer<TAnim> a2 = TAnim::Create(&control, control.width(), 6, 2);
    EXPECT_EQ(a1->Bar->x(), -30); // starts left of the control's edge
    EXPECT_NE(a1->Bar, a2->Bar);
    QTRY_VERIFY_WITH_TIMEOUT(a1.isNull() && a2.isNull(), 5000);
    EXPECT_TRUE(control.findChildren<QWidget *>().isEmpty());
    EXPECT_EQ(TAnim::Create(nullptr, 10, 6, 1), nullptr);
}

TEST(WidSendAnimation, DiesWithItsControl)
{
    auto control = std::make_unique<QWidget>();
    control->resize(120, 30);
    QPointer<TAnim> anim = TAnim::Create(control.get(), 120, 6, 1);
    QTest::qWait(30); // at least one step may have run
    control.reset();
    EXPECT_TRUE(anim.isNull());
    QTest::qWait(200); // no timer touches the freed control
}

TEST(WidSendAnimation, PostedFromAnyThreadReachesTheReceiver)
{
    QWidget element;
    PostSendAnimation(&element, 1); // no receiver: nothing, no crash
    QCoreApplication::processEvents();

    auto rec = std::make_unique<Receiver>();
    SetSendAnimationReceiver(rec.get());
    EXPECT_EQ(SendAnimationReceiver(), rec.get());
    PostSendAnimation(&element, 2);
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i)
            PostSendAnimation(&element, 3);
    });
    worker.join();
    QTRY_COMPARE_WITH_TIMEOUT(rec->Got.size(), size_t(51), 5000);
    EXPECT_EQ(rec->Got[0], std::make_pair(static_cast<QWidget *>(&element), 2));
    EXPECT_EQ(rec->Got[50].second, 3);

    // A receiver that goes away unregisters itself; later posts go nowhere.
    rec.reset();
    EXPECT_EQ(SendAnimationReceiver(), nullptr);
    PostSendAnimation(&element, 1);
    QCoreApplication::processEvents();
}

TEST(WidSendAnimation, EventGuardTellsAboutDeletedElements)
{
    auto element = std::make_unique<QWidget>();
    TSendAnimationEvent ev(element.get(), 1);
    EXPECT_EQ(ev.Guard.data(), element.get());
    element.reset();
    EXPECT_TRUE(ev.Guard.isNull());
}
