/*
 * Tests the plain lists, whose public Count gives the number of items in use and whose Items holds
 * the storage, and the millisecond tick counter. TRealList can keep more storage than Count and
 * drops the spare part with Trim.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/uLists.h"
#include "core/uTickCounter.h"

namespace
{

TEST(Lists, IntList)
{
    TIntList l(0);
    EXPECT_EQ(l.Count, 0);
    l.Add(5);
    l.Add(-7);
    ASSERT_EQ(l.Count, 2);
    EXPECT_EQ(l.Items.size(), 2u);
    EXPECT_EQ(l[0], 5);
    EXPECT_EQ(l[1], -7);
    l.Clear();
    EXPECT_EQ(l.Count, 0);
    EXPECT_TRUE(l.Items.empty());

    // For TIntList the constructor argument sets both Count and the storage size to 3.
    TIntList sized(3);
    EXPECT_EQ(sized.Count, 3);
    EXPECT_EQ(sized.Items.size(), 3u);
}

TEST(Lists, PtrListKeepsOrderAndDuplicates)
{
    int a = 0, b = 0;
    TPtrList l;
    l.Add(&a);
    l.Add(&b);
    l.Add(&a);
    ASSERT_EQ(l.Count, 3);
    EXPECT_EQ(l.Items.size(), 3u);
    EXPECT_EQ(l[0], &a);
    EXPECT_EQ(l[1], &b);
    EXPECT_EQ(l[2], &a);
    l.Clear();
    EXPECT_EQ(l.Count, 0);
    EXPECT_TRUE(l.Items.empty());
}

TEST(Lists, RealListGrowsInStepsAndTrims)
{
    // For TRealList the argument is the growth step. 1500 Adds reach 2000 slots, Trim cuts the
    // storage to 1500, and one more Add grows it by another 1000 to 2500.
    TRealList l(1000);
    for (int i = 0; i < 1500; ++i)
        l.Add(i * 0.5);
    EXPECT_EQ(l.Count, 1500);
    EXPECT_EQ(l.Items.size(), 2000u);
    l.Trim();
    EXPECT_EQ(l.Items.size(), 1500u);
    EXPECT_EQ(l.Count, 1500);
    EXPECT_EQ(l[1499], 749.5);
    l.Add(1); // grows again after a trim
    EXPECT_EQ(l.Items.size(), 2500u);
    EXPECT_EQ(l[1500], 1);
}

TEST(TickCounter, MonotonicMilliseconds)
{
    // Reads must never go backwards. After a 50 ms sleep at least 49 ms must show, allowing one
    // millisecond of rounding.
    std::int64_t last = TickCounter.GetTickCount64();
    for (int i = 0; i < 100000; ++i) {
        const std::int64_t now = TickCounter.GetTickCount64();
        ASSERT_GE(now, last);
        last = now;
    }
    const std::int64_t before = TickCounter.GetTickCount64();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_GE(TickCounter.GetTickCount64() - before, 49);
}

} // namespace
