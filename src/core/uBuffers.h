#pragma once
// Double-buffered queues for handing items from producer threads to one
// consumer thread.
//
// Each queue has two halves. Producers append to the write half under the
// queue's lock; the single consumer swaps the halves under the lock and then
// reads the former write half without it while producers fill the other one.
// Typical consumer loop:
//
//     if (q.SwapBuffers())
//         while (q.Get(item))
//             use(item);
//
// The consumer must read every item after each successful swap. A fixed queue
// of size N holds at most N - 1 items between two swaps; a growable queue
// grows in steps of N up to Limit + 1 items (no bound when Limit is 0). An
// item that does not fit is dropped and OnOverflow fires on the producer's
// thread, inside the queue's lock: it must be short and must not touch the
// queue (the program's callbacks only raise a loss flag).
//
// Clear and SetWidth may only be called while no producer runs.

#include <atomic>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TBufferBase
{
public:
    explicit TBufferBase(int size);
    virtual ~TBufferBase();
    TBufferBase(const TBufferBase &) = delete;
    TBufferBase &operator=(const TBufferBase &) = delete;

    // Fires once for every dropped item. Set by the owner before producers run.
    std::function<void()> OnOverflow;

    int Size() const { return FSize; }

    // Empties both halves.
    virtual void Clear();

    // Consumer: makes the items written so far readable. False (and nothing
    // changes) when the write half is empty.
    bool SwapBuffers();
    void SwapBuffers(bool &ok) { ok = SwapBuffers(); }

    // Consumer: advances to the next item of the read half; false when the
    // read half is exhausted (the half is then empty).
    bool NextRead();

    // Number of committed items in the write half (a snapshot).
    int PendingCount() const;

protected:
    int WriteHalf() const { return FWriteToA ? 0 : 1; }
    int ReadHalf() const { return FWriteToA ? 1 : 0; }
    // Slot the next item goes to; only while holding Lock.
    int WriteSlot() const { return FCount[WriteHalf()].load(std::memory_order_relaxed); }
    // Slot of the current item of the read half (valid after NextRead gave true).
    int ReadSlot() const { return FReadIndex; }
    bool HasReadItem() const { return FReadIndex >= 0 && FReadIndex < FReadCount; }

    // Commits the item just written at WriteSlot(); only while holding Lock.
    virtual void IncWrite();
    // Called under Lock after the halves were swapped / after Clear.
    virtual void AfterSwap() {}
    virtual void AfterClear() {}

    void FireOverflow();
    // SetWidth of the row queues: a width below 1 counts as 1 and the same
    // width changes nothing; another one empties the queue, then, under Lock,
    // is stored in width before reallocate() resizes both halves.
    void ChangeWidth(int &width, int w, const std::function<void()> &reallocate);
    void SetCount(int half, int n) { FCount[half].store(n, std::memory_order_relaxed); }
    int Count(int half) const { return FCount[half].load(std::memory_order_relaxed); }

    std::mutex Lock;

private:
    const int FSize;
    // Read without the lock by SwapBuffers' emptiness check, hence atomic.
    std::atomic<int> FCount[2] = {0, 0};
    int FReadCount = 0;
    int FReadIndex = -1;
    // Written only by the consumer under Lock; producers read it under Lock.
    bool FWriteToA = true;
};

// Growable base: each half starts with Size() slots and grows by Size() slots
// when full, up to Limit + 1 items (Limit 0 = no limit). After each swap the
// new write half shrinks back to Size() slots.
class TExtendBufferBase : public TBufferBase
{
public:
    explicit TExtendBufferBase(int size);

    // 0 = no limit; else the count above which items are dropped. Set by the
    // owner before producers run.
    int Limit = 0;

    int CapacityA() const { return FCapacity[0]; }
    int CapacityB() const { return FCapacity[1]; }

protected:
    // Resize the storage of one half to n slots; overrides must call the base,
    // which records n as the half's capacity.
    virtual void SetCapacityA(int n) { FCapacity[0] = n; }
    virtual void SetCapacityB(int n) { FCapacity[1] = n; }
    void SetCapacity(int half, int n);
    int Capacity(int half) const { return FCapacity[half]; }

    void IncWrite() override;
    void AfterSwap() override;
    void AfterClear() override;

private:
    int FCapacity[2];
};

// Leaves shared by the fixed and the growable queues (Base is TBufferBase or
// TExtendBufferBase; defined in uBuffers.cpp for the queues below). Each half
// starts with N slots; ResizeHalf lets a growable queue resize one half.

// Texts.
template <class Base> class TTextQueue : public Base
{
public:
    explicit TTextQueue(int size);
    void Put(std::string_view s);
    // s is empty when not ok.
    bool Get(std::string &s);

protected:
    void ResizeHalf(int half, int n);

private:
    std::vector<std::string> FData[2];
};

// Pairs of a text and a value V, kept as Stored in the queue.
template <class Base, class V, class Stored = V> class TTextValueQueue : public Base
{
public:
    explicit TTextValueQueue(int size);
    void Put(std::string_view s, V v);
    // s is empty and v is V() when not ok.
    bool Get(std::string &s, V &v);

protected:
    void ResizeHalf(int half, int n);

private:
    std::vector<std::string> FText[2];
    std::vector<Stored> FValue[2];
};

// A growable leaf: the storage of each half follows the half's capacity.
template <class Leaf> class TGrowingLeaf : public Leaf
{
public:
    using Leaf::Leaf;

protected:
    void SetCapacityA(int n) override
    {
        this->ResizeHalf(0, n);
        TExtendBufferBase::SetCapacityA(n);
    }
    void SetCapacityB(int n) override
    {
        this->ResizeHalf(1, n);
        TExtendBufferBase::SetCapacityB(n);
    }
};

// Characters (traffic monitor).
class TCharBuffer : public TBufferBase
{
public:
    explicit TCharBuffer(int size);
    void Put(char c);
    // Two items in one lock hold, both or neither: a pair is never split by
    // another producer or by an overflow (which fires once for the pair).
    void PutPair(char first, char second);
    bool Get(char &c);

private:
    std::vector<char> FData[2];
};

// Texts (URL interface send texts).
class TStringBuffer : public TTextQueue<TBufferBase>
{
public:
    using TTextQueue::TTextQueue;
};

// Text-and-flag pairs (received frames with their processed flag).
class TStringBoolBuffer : public TTextValueQueue<TBufferBase, bool, char>
{
public:
    using TTextValueQueue::TTextValueQueue;
};

// Rows of Width() doubles (2 by default), each half one flat array. Get hands
// out the row in an array owned by the queue, overwritten by the next Get.
class TDoubleRowBuffer : public TBufferBase
{
public:
    explicit TDoubleRowBuffer(int size, int width = 2);

    int Width() const { return FWidth; }
    // A different width clears the queue and reallocates both halves; the
    // same width changes nothing.
    void SetWidth(int w);

    // Copies the first Width() values of row; missing values are stored as 0.
    void Put(std::span<const double> row);
    void Put(std::initializer_list<double> row)
    {
        Put(std::span<const double>(row.begin(), row.size()));
    }
    bool Get(const double *&row);
    bool Get(std::vector<double> &row);

private:
    int FWidth;
    std::vector<double> FData[2];
    std::vector<double> FRow;
};

// XY chart points.
class TRealArrayBuffer : public TDoubleRowBuffer
{
public:
    using TDoubleRowBuffer::TDoubleRowBuffer;
};

// Time chart samples.
class TDoubleArrayBuffer : public TDoubleRowBuffer
{
public:
    using TDoubleRowBuffer::TDoubleRowBuffer;
};

// Growable queue of texts (traffic monitor sent frames, console texts).
class TStringExtendBuffer : public TGrowingLeaf<TTextQueue<TExtendBufferBase>>
{
public:
    using TGrowingLeaf::TGrowingLeaf;
};

// Growable queue of (text, integer) pairs: the hub's send queue of (frame,
// channel).
class TStringIntExtendBuffer : public TGrowingLeaf<TTextValueQueue<TExtendBufferBase, int>>
{
public:
    using TGrowingLeaf::TGrowingLeaf;
};

// Growable queue of rows of Width() cells (2 by default); each cell holds a
// text or a double. Rows are written cell by cell between BeginRow and EndRow:
//
//     {
//         auto row = q.BeginRow();   // takes the queue's lock
//         row.SetDouble(0, t);
//         row.SetString(1, text);
//     }                              // row ended (committed, lock released)
//
// Cells not set keep what an earlier row left in that slot; a column >= Width()
// is ignored. The row is ended when the writer goes out of scope, also on an
// exception, so the lock is never left held.
class TKombiArrayExtendBuffer : public TExtendBufferBase
{
public:
    class TRowWriter
    {
    public:
        TRowWriter(TRowWriter &&other) noexcept;
        TRowWriter(const TRowWriter &) = delete;
        TRowWriter &operator=(const TRowWriter &) = delete;
        TRowWriter &operator=(TRowWriter &&) = delete;
        ~TRowWriter();

        void SetString(int column, std::string_view s);
        void SetDouble(int column, double x);
        // Commits the row and releases the lock; further calls do nothing.
        void EndRow();

    private:
        friend class TKombiArrayExtendBuffer;
        explicit TRowWriter(TKombiArrayExtendBuffer *q) : FQueue(q) {}
        TKombiArrayExtendBuffer *FQueue;
    };

    explicit TKombiArrayExtendBuffer(int size, int width = 2);

    int Width() const { return FWidth; }
    // A different width clears the queue and reallocates both halves.
    void SetWidth(int w);

    // Takes the queue's lock until the returned writer ends the row.
    [[nodiscard]] TRowWriter BeginRow();

    // Consumer, after a successful swap.
    bool NextRow() { return NextRead(); }
    bool IsDouble(int column) const;
    double GetDouble(int column) const;
    std::string GetString(int column) const;

protected:
    void SetCapacityA(int n) override;
    void SetCapacityB(int n) override;

private:
    struct TCell {
        std::string S;
        double D = 0;
        bool IsDouble = false;
    };
    const TCell *ReadCell(int column) const;
    TCell *WriteCell(int column);

    int FWidth;
    std::vector<TCell> FData[2];
};
