/*
 * Implements the two-half queues declared in uBuffers.h. TBufferBase keeps one atomic count per
 * half and the consumer's read position: producers write at WriteSlot() under Lock and commit with
 * IncWrite, SwapBuffers flips the halves, and NextRead walks the read half, clearing it when
 * exhausted. TExtendBufferBase adds a capacity per half that IncWrite grows and
 * AfterSwap/AfterClear shrink back to Size(); growable leaves follow each capacity change through
 * SetCapacityA/B. Leaves store the data of both halves and only index it by WriteSlot() and
 * ReadSlot().
 */
#include "core/uBuffers.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// TBufferBase

TBufferBase::TBufferBase(int size) : FSize(std::max(size, 1)) {}

TBufferBase::~TBufferBase() = default;

void TBufferBase::Clear()
{
    std::lock_guard guard(Lock);
    // Both halves are emptied before AfterClear, so growable queues shrink halves that hold no
    // items; FReadIndex -1 makes HasReadItem false.
    SetCount(0, 0);
    SetCount(1, 0);
    FReadCount = 0;
    FReadIndex = -1;
    AfterClear();
}

bool TBufferBase::SwapBuffers()
{
    // Only the consumer changes FWriteToA, so it may read it without the lock;
    // the count is written by producers and is atomic.
    if (FCount[WriteHalf()].load(std::memory_order_relaxed) == 0)
        return false;
    std::lock_guard guard(Lock);
    const int w = WriteHalf();
    FReadCount = Count(w);
    FWriteToA = !FWriteToA;
    FReadIndex = -1;
    // The half producers write into from now on was read completely by the
    // consumer loop; should the consumer have stopped early, its leftover items
    // are dropped here rather than handed out a second time.
    SetCount(WriteHalf(), 0);
    AfterSwap();
    return true;
}

bool TBufferBase::NextRead()
{
    ++FReadIndex;
    if (FReadIndex < FReadCount)
        return true;
    // Pinning the index at FReadCount keeps later calls false instead of letting FReadIndex grow
    // without end.
    FReadIndex = FReadCount;
    // Producers never touch the read half, so clearing its count here needs no lock.
    SetCount(ReadHalf(), 0);
    return false;
}

int TBufferBase::PendingCount() const
{
    return FCount[WriteHalf()].load(std::memory_order_relaxed);
}

void TBufferBase::IncWrite()
{
    const int w = WriteHalf();
    int c = Count(w) + 1;
    // The item was already written at slot c - 1, which exists. Example with Size() 4: counts 1,
    // 2, 3 are kept; the fourth Put writes slot 3, c becomes 4, the count stays 3 and that slot is
    // overwritten by the next Put.
    if (c >= FSize) {
        c = FSize - 1;
        SetCount(w, c);
        FireOverflow();
        return;
    }
    SetCount(w, c);
}

void TBufferBase::FireOverflow()
{
    if (OnOverflow)
        OnOverflow();
}

void TBufferBase::ChangeWidth(int &width, int w, const std::function<void()> &reallocate)
{
    w = std::max(w, 1);
    if (w == width)
        return;
    // Clear takes Lock itself and std::mutex is not recursive, so it must run before the guard
    // below.
    Clear();
    std::lock_guard guard(Lock);
    width = w;
    reallocate();
}

// ---------------------------------------------------------------------------
// TExtendBufferBase

TExtendBufferBase::TExtendBufferBase(int size) : TBufferBase(size), FCapacity{Size(), Size()}
{
    // Only the counts are recorded here, since during construction the overrides of derived
    // classes cannot run; growable leaves size their storage in their own constructors.
    TExtendBufferBase::SetCapacityA(Size());
    TExtendBufferBase::SetCapacityB(Size());
}

void TExtendBufferBase::SetCapacity(int half, int n)
{
    if (half == 0)
        SetCapacityA(n);
    else
        SetCapacityB(n);
}

void TExtendBufferBase::IncWrite()
{
    const int w = WriteHalf();
    int c = Count(w);
    // c counts items already kept, so up to Limit + 1 items fit. Example with Limit 3: the fifth
    // Put sees c 4 > 3 and is dropped.
    if (Limit > 0 && c > Limit) {
        // Not counted: the next item overwrites the same slot.
        FireOverflow();
        return;
    }
    ++c;
    SetCount(w, c);
    // Growing when the count reaches the capacity makes sure the next WriteSlot() is in range.
    // Example with Size() 4: after the fourth item capacity becomes 8.
    if (c >= Capacity(w))
        SetCapacity(w, Capacity(w) + Size());
}

void TExtendBufferBase::AfterSwap()
{
    const int w = WriteHalf();
    // The new write half was emptied by SwapBuffers, so shrinking it loses no items.
    if (Capacity(w) > Size())
        SetCapacity(w, Size());
}

void TExtendBufferBase::AfterClear()
{
    for (int half = 0; half < 2; ++half) {
        if (Capacity(half) > Size())
            SetCapacity(half, Size());
    }
}

namespace
{

template <class T> void ResizeStorage(std::vector<T> &v, std::size_t n)
{
    v.resize(n);
    // resize alone never returns memory; shrink_to_fit lets a half that grew during a burst give
    // it back.
    if (v.capacity() > n)
        v.shrink_to_fit();
}

} // namespace

// ---------------------------------------------------------------------------
// Fixed leaf queues

TCharBuffer::TCharBuffer(int size) : TBufferBase(size)
{
    FData[0].resize(Size());
    FData[1].resize(Size());
}

void TCharBuffer::Put(char c)
{
    std::lock_guard guard(Lock);
    FData[WriteHalf()][WriteSlot()] = c;
    IncWrite();
}

void TCharBuffer::PutPair(char first, char second)
{
    std::lock_guard guard(Lock);
    const int slot = WriteSlot();
    // The pair must leave the count at most Size() - 1, as IncWrite does. Example with Size() 8:
    // slot 5 stores slots 5 and 6 and the count becomes 7; slot 6 would need 8 and overflows.
    if (slot + 2 > Size() - 1) {
        FireOverflow();
        return;
    }
    FData[WriteHalf()][slot] = first;
    FData[WriteHalf()][slot + 1] = second;
    // Committed directly instead of by IncWrite, so both items count at once.
    SetCount(WriteHalf(), slot + 2);
}

bool TCharBuffer::Get(char &c)
{
    if (!NextRead())
        return false;
    c = FData[ReadHalf()][ReadSlot()];
    return true;
}

TDoubleRowBuffer::TDoubleRowBuffer(int size, int width)
    : TBufferBase(size), FWidth(std::max(width, 1))
{
    FData[0].assign(static_cast<std::size_t>(Size()) * FWidth, 0.0);
    FData[1].assign(static_cast<std::size_t>(Size()) * FWidth, 0.0);
    FRow.assign(FWidth, 0.0);
}

void TDoubleRowBuffer::SetWidth(int w)
{
    ChangeWidth(FWidth, w, [this] {
        for (auto &half : FData) {
            half.assign(static_cast<std::size_t>(Size()) * FWidth, 0.0);
            half.shrink_to_fit();
        }
        FRow.assign(FWidth, 0.0);
        FRow.shrink_to_fit();
    });
}

void TDoubleRowBuffer::Put(std::span<const double> row)
{
    std::lock_guard guard(Lock);
    double *dst = FData[WriteHalf()].data() + static_cast<std::size_t>(WriteSlot()) * FWidth;
    const std::size_t n = std::min(row.size(), static_cast<std::size_t>(FWidth));
    std::copy_n(row.begin(), n, dst);
    // Example with width 3: Put({1.5}) stores 1.5, 0, 0, so stale values of an earlier row never
    // show.
    std::fill(dst + n, dst + FWidth, 0.0);
    IncWrite();
}

bool TDoubleRowBuffer::Get(const double *&row)
{
    if (!NextRead()) {
        row = nullptr;
        return false;
    }
    const double *src = FData[ReadHalf()].data() + static_cast<std::size_t>(ReadSlot()) * FWidth;
    // The row is copied into FRow, so the pointer handed out refers to the queue's single row
    // array, not to a slot of the half.
    std::copy_n(src, FWidth, FRow.begin());
    row = FRow.data();
    return true;
}

bool TDoubleRowBuffer::Get(std::vector<double> &row)
{
    const double *p = nullptr;
    if (!Get(p))
        return false;
    row.assign(p, p + FWidth);
    return true;
}

// ---------------------------------------------------------------------------
// Text and text-value leaves, fixed and growable

template <class Base> TTextQueue<Base>::TTextQueue(int size) : Base(size)
{
    FData[0].resize(this->Size());
    FData[1].resize(this->Size());
}

template <class Base> void TTextQueue<Base>::Put(std::string_view s)
{
    std::lock_guard guard(this->Lock);
    FData[this->WriteHalf()][this->WriteSlot()].assign(s);
    this->IncWrite();
}

template <class Base> bool TTextQueue<Base>::Get(std::string &s)
{
    if (!this->NextRead()) {
        s.clear();
        return false;
    }
    // Moving out leaves the slot empty; the next Put into it assigns anew.
    s = std::move(FData[this->ReadHalf()][this->ReadSlot()]);
    return true;
}

template <class Base> void TTextQueue<Base>::ResizeHalf(int half, int n)
{
    ResizeStorage(FData[half], n);
}

template <class Base, class V, class Stored>
TTextValueQueue<Base, V, Stored>::TTextValueQueue(int size) : Base(size)
{
    for (int half = 0; half < 2; ++half) {
        FText[half].resize(this->Size());
        FValue[half].resize(this->Size());
    }
}

template <class Base, class V, class Stored>
void TTextValueQueue<Base, V, Stored>::Put(std::string_view s, V v)
{
    std::lock_guard guard(this->Lock);
    const int w = this->WriteHalf();
    const int slot = this->WriteSlot();
    FText[w][slot].assign(s);
    // Stored may differ from V (a char for bool in TStringBoolBuffer), hence the casts both ways.
    FValue[w][slot] = static_cast<Stored>(v);
    this->IncWrite();
}

template <class Base, class V, class Stored>
bool TTextValueQueue<Base, V, Stored>::Get(std::string &s, V &v)
{
    if (!this->NextRead()) {
        s.clear();
        v = V();
        return false;
    }
    s = std::move(FText[this->ReadHalf()][this->ReadSlot()]);
    v = static_cast<V>(FValue[this->ReadHalf()][this->ReadSlot()]);
    return true;
}

template <class Base, class V, class Stored>
void TTextValueQueue<Base, V, Stored>::ResizeHalf(int half, int n)
{
    ResizeStorage(FText[half], n);
    ResizeStorage(FValue[half], n);
}

// The template members are defined only in this file, so only these four combinations, the ones
// the header's queue classes use, can be built.
template class TTextQueue<TBufferBase>;
template class TTextQueue<TExtendBufferBase>;
template class TTextValueQueue<TBufferBase, bool, char>;
template class TTextValueQueue<TExtendBufferBase, int>;

// ---------------------------------------------------------------------------
// TKombiArrayExtendBuffer

TKombiArrayExtendBuffer::TKombiArrayExtendBuffer(int size, int width)
    : TExtendBufferBase(size), FWidth(std::max(width, 1))
{
    FData[0].resize(static_cast<std::size_t>(Size()) * FWidth);
    FData[1].resize(static_cast<std::size_t>(Size()) * FWidth);
}

void TKombiArrayExtendBuffer::SetCapacityA(int n)
{
    // Each item is a row of FWidth cells, so n items need n * FWidth cells.
    ResizeStorage(FData[0], static_cast<std::size_t>(n) * FWidth);
    TExtendBufferBase::SetCapacityA(n);
}

void TKombiArrayExtendBuffer::SetCapacityB(int n)
{
    ResizeStorage(FData[1], static_cast<std::size_t>(n) * FWidth);
    TExtendBufferBase::SetCapacityB(n);
}

void TKombiArrayExtendBuffer::SetWidth(int w)
{
    ChangeWidth(FWidth, w, [this] {
        for (int half = 0; half < 2; ++half) {
            // Clearing first makes every cell a fresh TCell instead of keeping old cells at
            // positions of the old width. ChangeWidth's Clear already shrank each capacity to
            // Size().
            FData[half].clear();
            ResizeStorage(FData[half], static_cast<std::size_t>(Capacity(half)) * FWidth);
        }
    });
}

TKombiArrayExtendBuffer::TRowWriter TKombiArrayExtendBuffer::BeginRow()
{
    // The lock stays held after return; the TRowWriter releases it in EndRow.
    Lock.lock();
    return TRowWriter(this);
}

TKombiArrayExtendBuffer::TRowWriter::TRowWriter(TRowWriter &&other) noexcept : FQueue(other.FQueue)
{
    // Only one writer owns the lock, so the moved-from one must not commit or unlock.
    other.FQueue = nullptr;
}

TKombiArrayExtendBuffer::TRowWriter::~TRowWriter()
{
    EndRow();
}

void TKombiArrayExtendBuffer::TRowWriter::SetString(int column, std::string_view s)
{
    if (!FQueue)
        return;
    // Out-of-range columns give a null cell and are ignored; after EndRow FQueue is null and calls
    // do nothing.
    if (TCell *cell = FQueue->WriteCell(column)) {
        cell->S.assign(s);
        cell->IsDouble = false;
    }
}

void TKombiArrayExtendBuffer::TRowWriter::SetDouble(int column, double x)
{
    if (!FQueue)
        return;
    if (TCell *cell = FQueue->WriteCell(column)) {
        cell->D = x;
        cell->IsDouble = true;
    }
}

void TKombiArrayExtendBuffer::TRowWriter::EndRow()
{
    TKombiArrayExtendBuffer *q = FQueue;
    if (!q)
        return;
    // Cleared before committing so a second EndRow or the destructor cannot unlock twice.
    FQueue = nullptr;
    // adopt_lock takes over the lock from BeginRow; it is released when the function leaves, also
    // if IncWrite throws while growing storage.
    std::unique_lock guard(q->Lock, std::adopt_lock);
    q->IncWrite();
}

TKombiArrayExtendBuffer::TCell *TKombiArrayExtendBuffer::WriteCell(int column)
{
    if (column < 0 || column >= FWidth)
        return nullptr;
    return &FData[WriteHalf()][static_cast<std::size_t>(WriteSlot()) * FWidth + column];
}

const TKombiArrayExtendBuffer::TCell *TKombiArrayExtendBuffer::ReadCell(int column) const
{
    // Null before the first NextRow or after the rows ran out, so the getters below then give
    // false, 0.0 or an empty text.
    if (column < 0 || column >= FWidth || !HasReadItem())
        return nullptr;
    return &FData[ReadHalf()][static_cast<std::size_t>(ReadSlot()) * FWidth + column];
}

bool TKombiArrayExtendBuffer::IsDouble(int column) const
{
    const TCell *cell = ReadCell(column);
    return cell && cell->IsDouble;
}

double TKombiArrayExtendBuffer::GetDouble(int column) const
{
    const TCell *cell = ReadCell(column);
    return cell ? cell->D : 0.0;
}

std::string TKombiArrayExtendBuffer::GetString(int column) const
{
    const TCell *cell = ReadCell(column);
    return cell ? cell->S : std::string();
}
