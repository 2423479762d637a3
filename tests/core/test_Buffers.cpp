/*
 * Tests the double-buffered queues. Producers Put into the write half, SwapBuffers exchanges the
 * halves only when the write half holds something, and the consumer reads the read half with Get
 * or NextRow. Fixed queues built with N hold N-1 items and report each dropped item through
 * OnOverflow. Growable queues enlarge the write half up to Limit and shrink it again after a later
 * swap. Four-producer runs check that items are neither duplicated nor reordered and that each
 * item is either received or counted as lost.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/uBuffers.h"

namespace
{

// Counts OnOverflow calls; the count is atomic because producers on other threads raise it. The
// returned callback captures this, so the counter must outlive every Put that can overflow.
struct OverflowCounter {
    std::atomic<int> count{0};
    std::function<void()> Callback()
    {
        return [this] { count.fetch_add(1, std::memory_order_relaxed); };
    }
};

// A fixed queue of 1000 keeps one slot free, so 999 items fit. Each further Put drops its item and
// calls OnOverflow once, which gives two lost items for '!' and '?'.
TEST(Buffers, FixedQueueOfNHoldsNMinusOne)
{
    TCharBuffer q(1000);
    OverflowCounter lost;
    q.OnOverflow = lost.Callback();
    for (int i = 0; i < 999; ++i)
        q.Put(static_cast<char>('a' + i % 26));
    EXPECT_EQ(lost.count, 0);
    q.Put('!'); // the 1000th item does not fit
    q.Put('?');
    EXPECT_EQ(lost.count, 2);

    // The swap moves all 999 stored items to the read half, and Get returns them in the order they
    // were put.
    ASSERT_TRUE(q.SwapBuffers());
    std::string got;
    char c;
    while (q.Get(c))
        got += c;
    ASSERT_EQ(got.size(), 999u);
    for (int i = 0; i < 999; ++i)
        ASSERT_EQ(got[i], static_cast<char>('a' + i % 26)) << i;
}

TEST(Buffers, PairsAreStoredWholeOrNotAtAll)
{
    // A PutPair either stores both characters or drops both; a dropped pair raises OnOverflow only
    // once.
    TCharBuffer q(6); // room for 5 items
    OverflowCounter lost;
    q.OnOverflow = lost.Callback();
    q.Put('a');
    q.PutPair('\xFF', '\x00');
    q.PutPair('\xFF', '\xFF');
    EXPECT_EQ(lost.count, 0);
    q.PutPair('\xFF', '\x01'); // only one slot left: the pair is dropped whole
    EXPECT_EQ(lost.count, 1);
    ASSERT_TRUE(q.SwapBuffers());
    std::string got;
    char c;
    while (q.Get(c))
        got += c;
    // The explicit length of 5 keeps the embedded '\x00' in the expected string; a plain C string
    // would end before it.
    EXPECT_EQ(got, std::string("a\xFF\x00\xFF\xFF", 5));
}

TEST(Buffers, EmptySwapChangesNothing)
{
    // On an empty queue both SwapBuffers forms report false, and Get returns false and sets its
    // out argument to "".
    TStringBuffer q(4);
    EXPECT_FALSE(q.SwapBuffers());
    bool ok = true;
    // This overload reports through the bool reference instead of a return value.
    q.SwapBuffers(ok);
    EXPECT_FALSE(ok);
    std::string s = "x";
    EXPECT_FALSE(q.Get(s));
    EXPECT_EQ(s, "");

    q.Put("one");
    ASSERT_TRUE(q.SwapBuffers());
    ASSERT_TRUE(q.Get(s));
    EXPECT_EQ(s, "one");
    EXPECT_FALSE(q.Get(s));
    EXPECT_FALSE(q.SwapBuffers()); // nothing new; the write half stays the same
    q.Put("two");
    ASSERT_TRUE(q.SwapBuffers());
    ASSERT_TRUE(q.Get(s));
    EXPECT_EQ(s, "two");
}

TEST(Buffers, ItemsPutWhileReadingAppearAfterNextSwap)
{
    // An item put after a swap goes to the write half. It stays invisible until the next swap,
    // even while the read half is still being read.
    TStringBoolBuffer q(10);
    q.Put("a", true);
    q.Put("b", false);
    ASSERT_TRUE(q.SwapBuffers());
    std::string s;
    bool b = false;
    ASSERT_TRUE(q.Get(s, b));
    EXPECT_EQ(s, "a");
    EXPECT_TRUE(b);
    q.Put("c", true); // goes to the other half
    ASSERT_TRUE(q.Get(s, b));
    EXPECT_EQ(s, "b");
    EXPECT_FALSE(b);
    EXPECT_FALSE(q.Get(s, b));
    ASSERT_TRUE(q.SwapBuffers());
    ASSERT_TRUE(q.Get(s, b));
    EXPECT_EQ(s, "c");
    EXPECT_FALSE(q.Get(s, b));
}

TEST(Buffers, SendQueueHoldsLimitPlusOne)
{
    // Starts with 15 slots per half and may grow up to Limit 100. The 101st item still fits, the
    // write half ends at 105 slots, and the next nine Puts overflow without further growth.
    TStringIntExtendBuffer q(15);
    q.Limit = 100;
    OverflowCounter lost;
    q.OnOverflow = lost.Callback();
    for (int i = 0; i < 101; ++i)
        q.Put("#" + std::to_string(i) + "F1;", i);
    EXPECT_EQ(lost.count, 0);
    EXPECT_EQ(q.CapacityA(), 105);
    for (int i = 101; i < 110; ++i)
        q.Put("lost", i);
    EXPECT_EQ(lost.count, 9);
    EXPECT_EQ(q.CapacityA(), 105);

    ASSERT_TRUE(q.SwapBuffers());
    // After the swap the new write half is the other half, still at its starting 15 slots.
    EXPECT_EQ(q.CapacityB(), 15);
    std::string s;
    int ch = -1;
    int n = 0;
    while (q.Get(s, ch)) {
        ASSERT_EQ(ch, n);
        ASSERT_EQ(s, "#" + std::to_string(n) + "F1;");
        ++n;
    }
    EXPECT_EQ(n, 101);

    // The half read before is the write half after the next swap and shrinks.
    q.Put("x", 1);
    ASSERT_TRUE(q.SwapBuffers());
    // The half that had grown to 105 slots becomes the write half again at the next swap and is
    // back at 15.
    EXPECT_EQ(q.CapacityA(), 15);
    ASSERT_TRUE(q.Get(s, ch));
    EXPECT_EQ(s, "x");
}

TEST(Buffers, GrowableWithoutLimitGrowsInSteps)
{
    // With no Limit set, growth is unbounded: 1000 items on a start of 4 leave the write half at
    // 1004 slots, and nothing is lost.
    TStringExtendBuffer q(4);
    for (int i = 0; i < 1000; ++i)
        q.Put(std::to_string(i));
    EXPECT_EQ(q.CapacityA(), 1004);
    ASSERT_TRUE(q.SwapBuffers());
    std::string s;
    int n = 0;
    while (q.Get(s))
        ASSERT_EQ(s, std::to_string(n++));
    EXPECT_EQ(n, 1000);
}

TEST(Buffers, ClearEmptiesAndShrinks)
{
    TStringExtendBuffer q(4);
    q.Limit = 64;
    for (int i = 0; i < 30; ++i)
        q.Put("x");
    EXPECT_GT(q.CapacityA(), 4);
    // Clear empties both halves and sets both capacities back to the starting 4; the swap
    // afterwards finds nothing.
    q.Clear();
    EXPECT_EQ(q.CapacityA(), 4);
    EXPECT_EQ(q.CapacityB(), 4);
    EXPECT_FALSE(q.SwapBuffers());
}

TEST(Buffers, ConsumerStoppingEarlyGetsNoItemTwice)
{
    TStringExtendBuffer q(2);
    for (int i = 0; i < 10; ++i)
        q.Put(std::to_string(i));
    ASSERT_TRUE(q.SwapBuffers());
    std::string s;
    ASSERT_TRUE(q.Get(s));
    EXPECT_EQ(s, "0");
    // The consumer stops reading; the next items go to the other half.
    q.Put("10");
    // The items "1" to "9" that were left unread are not handed out by this swap; only the newly
    // put "10" is, so nothing comes back a second time.
    ASSERT_TRUE(q.SwapBuffers());
    std::vector<std::string> got;
    while (q.Get(s))
        got.push_back(s);
    EXPECT_EQ(got, std::vector<std::string>{"10"});
    q.Put("11");
    ASSERT_TRUE(q.SwapBuffers());
    got.clear();
    while (q.Get(s))
        got.push_back(s);
    EXPECT_EQ(got, std::vector<std::string>{"11"});
}

TEST(Buffers, DoubleRowsAndWidth)
{
    // Rows have a fixed width of doubles, 2 by default. Get hands out either a pointer to width
    // values or a vector of them.
    TDoubleArrayBuffer q(8);
    EXPECT_EQ(q.Width(), 2);
    q.Put({1, 2});
    q.Put({3, 4});
    q.SetWidth(2); // same width keeps the rows
    ASSERT_TRUE(q.SwapBuffers());
    const double *row = nullptr;
    ASSERT_TRUE(q.Get(row));
    EXPECT_EQ(row[0], 1);
    EXPECT_EQ(row[1], 2);
    ASSERT_TRUE(q.Get(row));
    EXPECT_EQ(row[0], 3);
    EXPECT_FALSE(q.Get(row));

    q.Put({5, 6});
    q.SetWidth(3); // a new width clears the queue
    EXPECT_FALSE(q.SwapBuffers());
    q.Put({7, 8, 9});
    q.Put({10}); // short rows are filled with zeros
    ASSERT_TRUE(q.SwapBuffers());
    std::vector<double> r;
    // The vector form always holds width entries; missing cells come back as 0.
    ASSERT_TRUE(q.Get(r));
    EXPECT_EQ(r, (std::vector<double>{7, 8, 9}));
    ASSERT_TRUE(q.Get(r));
    EXPECT_EQ(r, (std::vector<double>{10, 0, 0}));
    EXPECT_FALSE(q.Get(r));

    // Fixed, so 3 slots hold 2 rows: of the 5 rows put, 3 overflow and the rows 0 and 1 are read
    // back.
    TRealArrayBuffer points(3);
    OverflowCounter lost;
    points.OnOverflow = lost.Callback();
    for (int i = 0; i < 5; ++i)
        points.Put({double(i), double(-i)});
    EXPECT_EQ(lost.count, 3);
    ASSERT_TRUE(points.SwapBuffers());
    int n = 0;
    while (points.Get(row)) {
        EXPECT_EQ(row[0], n);
        EXPECT_EQ(row[1], -n);
        ++n;
    }
    EXPECT_EQ(n, 2);
}

TEST(Buffers, KombiRowsCellByCell)
{
    // Width 3. BeginRow returns a row writer that fills cells by column and ends the row at EndRow
    // or when it leaves scope. A cell that was never set reads as not double, with an empty string
    // and 0.
    TKombiArrayExtendBuffer q(4, 3);
    q.Limit = 100;
    {
        auto row = q.BeginRow();
        row.SetDouble(1, 2.5);
        row.SetString(2, "an");
        row.SetDouble(3, 9); // column >= width: ignored
        // A negative column is ignored, just like one at or beyond the width.
        row.SetDouble(-1, 9);
    }
    {
        auto row = q.BeginRow();
        row.SetString(0, "zweite");
        row.EndRow();
        row.SetString(1, "ignored after EndRow");
    }
    ASSERT_TRUE(q.SwapBuffers());
    ASSERT_TRUE(q.NextRow());
    EXPECT_TRUE(q.IsDouble(1));
    EXPECT_EQ(q.GetDouble(1), 2.5);
    EXPECT_FALSE(q.IsDouble(2));
    EXPECT_EQ(q.GetString(2), "an");
    // Column 3 lies outside width 3, so it reads like an unset cell.
    EXPECT_FALSE(q.IsDouble(3));
    EXPECT_EQ(q.GetString(3), "");
    ASSERT_TRUE(q.NextRow());
    EXPECT_EQ(q.GetString(0), "zweite");
    EXPECT_FALSE(q.IsDouble(1));
    EXPECT_FALSE(q.NextRow());
    EXPECT_EQ(q.GetDouble(1), 0); // no current row
}

TEST(Buffers, KombiRowIsEndedOnException)
{
    // The row writer ends its row in its destructor, also during stack unwinding. The partly
    // written row is kept, which is why two rows are counted, and the next BeginRow on another
    // thread does not block.
    TKombiArrayExtendBuffer q(4);
    try {
        auto row = q.BeginRow();
        row.SetDouble(0, 1);
        throw std::runtime_error("evaluation failed");
    } catch (const std::runtime_error &) {
    }
    // The lock was released: the next row can be written from another thread.
    std::thread producer([&] {
        auto row = q.BeginRow();
        row.SetDouble(0, 2);
    });
    producer.join();
    ASSERT_TRUE(q.SwapBuffers());
    int rows = 0;
    while (q.NextRow())
        ++rows;
    EXPECT_EQ(rows, 2);
}

TEST(Buffers, KombiLimitAndWidth)
{
    // With Limit 100 the queue takes 101 of the 105 rows, the same limit-plus-one as the text
    // queue, so 4 overflow.
    TKombiArrayExtendBuffer q(10);
    q.Limit = 100;
    OverflowCounter lost;
    q.OnOverflow = lost.Callback();
    for (int i = 0; i < 105; ++i) {
        auto row = q.BeginRow();
        row.SetDouble(0, i);
    }
    EXPECT_EQ(lost.count, 4);
    // Changing the width empties the queue, so the swap that follows finds nothing.
    q.SetWidth(4);
    EXPECT_EQ(q.Width(), 4);
    EXPECT_FALSE(q.SwapBuffers());
    {
        auto row = q.BeginRow();
        row.SetString(3, "last");
    }
    ASSERT_TRUE(q.SwapBuffers());
    ASSERT_TRUE(q.NextRow());
    EXPECT_EQ(q.GetString(3), "last");
}

// Four producers and one consumer. Every item carries its producer and
// sequence number: none may be duplicated or reordered per producer, and every
// item is either received or reported through OnOverflow.
template <class Queue> void RunProducersAndConsumer(Queue &q, int perProducer, bool expectNoLoss)
{
    constexpr int kProducers = 4;
    OverflowCounter lost;
    q.OnOverflow = lost.Callback();
    // Counts the producers still running; the consumer keeps draining until it reaches 0.
    std::atomic<int> running{kProducers};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&q, &running, p, perProducer] {
            for (int i = 0; i < perProducer; ++i) {
                q.Put(std::to_string(i), p);
                // Yielding every 64 items makes producers and consumer interleave, so swaps happen
                // while Puts are in progress.
                if (i % 64 == 0)
                    std::this_thread::yield();
            }
            running.fetch_sub(1);
        });
    }

    std::vector<int> next(kProducers, 0);
    std::vector<int> received(kProducers, 0);
    bool ordered = true;
    auto drain = [&] {
        // Nothing new in the write half: there is nothing to read this round.
        if (!q.SwapBuffers())
            return;
        std::string s;
        int p = -1;
        while (q.Get(s, p)) {
            ASSERT_GE(p, 0);
            ASSERT_LT(p, kProducers);
            const int seq = std::stoi(s);
            // Gaps in the sequence are allowed because overflowed items are simply missing. Only a
            // number at or below one already seen from the same producer marks a duplicate or a
            // reordering.
            if (seq < next[p])
                ordered = false; // duplicated or out of order
            next[p] = seq + 1;
            ++received[p];
        }
    };
    while (running.load() > 0) {
        drain();
        std::this_thread::yield();
    }
    for (auto &t : producers)
        t.join();
    // After the join no more Puts happen; draining here picks up whatever the producers wrote
    // after the last drain in the loop.
    drain();
    drain();

    EXPECT_TRUE(ordered);
    int total = 0;
    for (int p = 0; p < kProducers; ++p)
        total += received[p];
    // Received plus lost must add up to every item put, 4 × 20000 = 80000.
    EXPECT_EQ(total + lost.count.load(), kProducers * perProducer);
    if (expectNoLoss) {
        EXPECT_EQ(lost.count, 0);
        for (int p = 0; p < kProducers; ++p)
            EXPECT_EQ(received[p], perProducer) << p;
    }
}

TEST(Buffers, FourProducersOneConsumerNoLossBelowCapacity)
{
    TStringIntExtendBuffer q(15); // no limit: nothing may be lost
    RunProducersAndConsumer(q, 20000, true);
}

TEST(Buffers, FourProducersOneConsumerOverflowAccounted)
{
    TStringIntExtendBuffer q(15);
    // With Limit 100 items can be dropped, so only ordering and the accounting are checked.
    q.Limit = 100;
    RunProducersAndConsumer(q, 20000, false);
}

// Adapter so the fixed text-and-flag queue runs the same scenario.
struct FixedPairQueue {
    // A fixed queue of 50 holds 49 items, so overflow is likely under four producers.
    TStringBoolBuffer q{50};
    // A reference to the inner queue's callback, so the assignment in RunProducersAndConsumer
    // installs the counter on q itself.
    std::function<void()> &OnOverflow = q.OnOverflow;
    // The queue carries a bool rather than an int, so the producer index is put in front of the
    // text as "p:". The flag is always true.
    void Put(const std::string &s, int p) { q.Put(std::to_string(p) + ":" + s, true); }
    bool SwapBuffers() { return q.SwapBuffers(); }
    bool Get(std::string &s, int &p)
    {
        std::string item;
        bool flag = false;
        if (!q.Get(item, flag))
            return false;
        const auto colon = item.find(':');
        p = std::stoi(item.substr(0, colon));
        s = item.substr(colon + 1);
        // Each stored flag is true, so every item that is read also ends the Get with true.
        return flag;
    }
};

TEST(Buffers, FourProducersOneConsumerFixedQueue)
{
    FixedPairQueue q;
    RunProducersAndConsumer(q, 20000, false);
}

} // namespace
