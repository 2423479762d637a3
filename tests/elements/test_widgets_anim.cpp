// The send animation and its deferred request from worker threads.
#include "elements/uDrawHelpers.h"
#include "elements/uSendAnimation.h"

#include <QCoreApplication>
#include <QPalette>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <algorithm>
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

// Counts what throws away Qt's cache of the opaque children of a widget
// and of all its parents: a child widget shown, hidden, moved or resized.
struct ChildChanges : QObject {
    int Count = 0;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o->isWidgetType() && (e->type() == QEvent::Show || e->type() == QEvent::Hide ||
                                  e->type() == QEvent::Move || e->type() == QEvent::Resize))
            ++Count;
        return false;
    }
};

TEST(WidSendAnimation, BarPlaceColourAndSteps)
{
    struct Case {
        int result;
        TColor colour;
    } cases[] = {{1, 0x008000}, {2, 0x00FFFF}, {3, 0x0000FF}, {7, 0xFFFFFF}};
    for (const auto &c : cases) {
        QWidget control;
        control.resize(200, 50);
        control.setAutoFillBackground(true);
        control.setPalette(QPalette(Qt::black));
        // A part of the control's own, under the bar, keeps its place.
        QWidget part(&control);
        part.setGeometry(0, 0, 200, 50);
        part.setAutoFillBackground(true);
        part.setPalette(QPalette(Qt::black));
        control.show();
        QPointer<TAnim> anim = TAnim::Create(&control, control.width(), 6, c.result);
        ASSERT_TRUE(anim);
        EXPECT_EQ(anim->Place, QRect(120, 0, 40, 6));
        EXPECT_EQ(anim->Stride, 13);
        // The control shows the bar at its place, and nothing of it around.
        const auto expectBarAt = [&](int left) {
            const QImage img = control.grab().toImage();
            for (int x : {left, left + 20, left + 39}) {
                if (x < control.width()) {
                    EXPECT_EQ(Px(img, x, 3), c.colour) << c.result << " x " << x;
                }
            }
            if (left > 0) {
                EXPECT_EQ(Px(img, left - 1, 3), TColor(0)) << left;
            }
            if (left + 40 < control.width()) {
                EXPECT_EQ(Px(img, left + 40, 3), TColor(0)) << left;
            }
            EXPECT_EQ(Px(img, std::min(left + 20, control.width() - 1), 6), TColor(0)) << left;
        };
        expectBarAt(120);
        // It slides right by 13 pixels per step and goes after six, and no
        // widget of the control is shown, hidden, moved or resized meanwhile.
        ChildChanges changes;
        QCoreApplication::processEvents();
        for (QWidget *w : control.findChildren<QWidget *>())
            w->installEventFilter(&changes);
        std::vector<int> seen;
        QObject::connect(anim->Timer, &QTimer::timeout, [&] {
            seen.push_back(anim->Steps);
            EXPECT_EQ(anim->Place, QRect(120 + 13 * anim->Steps, 0, 40, 6));
            expectBarAt(120 + 13 * anim->Steps);
        });
        QTRY_VERIFY_WITH_TIMEOUT(anim.isNull(), 5000);
        EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(changes.Count, 0);
        EXPECT_EQ(part.geometry(), QRect(0, 0, 200, 50));
        const QImage after = control.grab().toImage();
        for (int x = 0; x < control.width(); x += 5)
            EXPECT_EQ(Px(after, x, 3), TColor(0)) << "left over at " << x;
    }
}

TEST(WidSendAnimation, NarrowControlAndOthersAtOnce)
{
    QWidget control;
    control.resize(50, 20);
    QPointer<TAnim> a1 = TAnim::Create(&control, control.width(), 6, 1);
    QPointer<TAnim> a2 = TAnim::Create(&control, control.width(), 6, 2);
    EXPECT_EQ(a1->Place.x(), -30); // starts left of the control's edge
    EXPECT_EQ(a1->Track, a2->Track);
    // The newer bar lies over the older one.
    EXPECT_EQ(Px(control.grab().toImage(), 5, 3), TColor(0x00FFFF));
    QTRY_VERIFY_WITH_TIMEOUT(a1.isNull() && a2.isNull(), 5000);
    // Only the track is left, and it shows nothing.
    EXPECT_EQ(control.findChildren<QWidget *>().size(), 1);
    EXPECT_EQ(Px(control.grab().toImage(), 5, 3), Px(control.grab().toImage(), 5, 15));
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
