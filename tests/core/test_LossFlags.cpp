/*
 * Tests the global LossFlags, whose three flags can be raised from any thread. Refresh turns each
 * raised flag into one LabelHook(kind, true) call and clears it, in the fixed order SendLoss,
 * RecvLoss, ConnLost. Reset clears all flags and disables all three labels. The fixture records
 * each hook call so that its order and count can be compared.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/uBuffers.h"
#include "core/uLossFlags.h"

namespace
{

// Records the label changes the main window would make.
class LossFlagsTest : public ::testing::Test
{
protected:
    struct Change {
        TLossKind kind;
        bool enabled;
        bool operator==(const Change &) const = default;
    };
    std::vector<Change> changes;

    void SetUp() override
    {
        // The hook is removed before Reset, so the label calls that Reset makes cannot reach a
        // hook left over from an earlier test whose recorder is already gone.
        LossFlags.LabelHook = nullptr;
        LossFlags.Reset();
        LossFlags.LabelHook = [this](TLossKind kind, bool enabled) {
            changes.push_back({kind, enabled});
        };
    }
    void TearDown() override
    {
        // Removed before the fixture is destroyed, so no later flag change reaches the destroyed
        // `changes`.
        LossFlags.LabelHook = nullptr;
        LossFlags.Reset();
    }
};

TEST_F(LossFlagsTest, RefreshEnablesLabelsOfRaisedFlagsInOrder)
{
    LossFlags.ConnLost = true;
    LossFlags.SignalRecvLoss();
    LossFlags.SignalSendLoss();
    LossFlags.Refresh();
    // The labels follow the fixed order, not the order in which the flags were raised.
    EXPECT_EQ(changes, (std::vector<Change>{{TLossKind::SendLoss, true},
                                            {TLossKind::RecvLoss, true},
                                            {TLossKind::ConnLost, true}}));
    EXPECT_FALSE(LossFlags.SendLoss);
    EXPECT_FALSE(LossFlags.RecvLoss);
    EXPECT_FALSE(LossFlags.ConnLost);
}

TEST_F(LossFlagsTest, TwoOverflowsEnableTheLabelOnce)
{
    // A fixed queue of 2 holds one item, so "b" and "c" both overflow. Both raise the same flag,
    // which leads to a single label change.
    TStringBuffer q(2);
    q.OnOverflow = [] { LossFlags.SignalRecvLoss(); };
    q.Put("a");
    q.Put("b"); // lost
    q.Put("c"); // lost
    LossFlags.Refresh();
    LossFlags.Refresh(); // flag already cleared: the label is not touched again
    EXPECT_EQ(changes, (std::vector<Change>{{TLossKind::RecvLoss, true}}));
}

TEST_F(LossFlagsTest, ResetClearsFlagsBeforeAnyRefresh)
{
    LossFlags.SignalSendLoss(); // raised while disconnected
    LossFlags.Reset();          // the next connect
    // Reset disables all three labels in the same fixed order and clears the flags, so the
    // following Refresh has nothing to report.
    EXPECT_EQ(changes, (std::vector<Change>{{TLossKind::SendLoss, false},
                                            {TLossKind::RecvLoss, false},
                                            {TLossKind::ConnLost, false}}));
    changes.clear();
    LossFlags.Refresh();
    EXPECT_TRUE(changes.empty());
}

TEST_F(LossFlagsTest, FlagsRaisedFromOtherThreads)
{
    std::vector<std::thread> threads;
    // 4000 raises from four threads still merge into a single enable of the label.
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([] {
            for (int k = 0; k < 1000; ++k)
                LossFlags.SignalRecvLoss();
        });
    for (auto &t : threads)
        t.join();
    LossFlags.Refresh();
    EXPECT_EQ(changes, (std::vector<Change>{{TLossKind::RecvLoss, true}}));
}

TEST_F(LossFlagsTest, RefreshWithoutHookOnlyClears)
{
    // With no hook installed, Refresh still clears the flags.
    LossFlags.LabelHook = nullptr;
    LossFlags.SignalSendLoss();
    LossFlags.Refresh();
    EXPECT_FALSE(LossFlags.SendLoss);
}

} // namespace
