#include "core/uBuffers.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// TBufferBase

TBufferBase::TBufferBase(int size) : FSize(std::max(size, 1)) {}

TBufferBase::~TBufferBase() = default;

void TBufferBase::Clear()
{
    std::lock_guard guard(Lock);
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
    FReadIndex = FReadCount;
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

// ---------------------------------------------------------------------------
// TExtendBufferBase

TExtendBufferBase::TExtendBufferBase(int size) : TBufferBase(size), FCapacity{Size(), Size()}
{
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
    if (Limit > 0 && c > Limit) {
        // Not counted: the next item overwrites the same slot.
        FireOverflow();
        return;
    }
    ++c;
    SetCount(w, c);
    if (c >= Capacity(w))
        SetCapacity(w, Capacity(w) + Size());
}

void TExtendBufferBase::AfterSwap()
{
    const int w = WriteHalf();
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

bool TCharBuffer::Get(char &c)
{
    if (!NextRead())
        return false;
    c = FData[ReadHalf()][ReadSlot()];
    return true;
}

TStringBuffer::TStringBuffer(int size) : TBufferBase(size)
{
    FData[0].resize(Size());
    FData[1].resize(Size());
}

void TStringBuffer::Put(std::string_view s)
{
    std::lock_guard guard(Lock);
    FData[WriteHalf()][WriteSlot()].assign(s);
    IncWrite();
}

bool TStringBuffer::Get(std::string &s)
{
    if (!NextRead()) {
        s.clear();
        return false;
    }
    s = std::move(FData[ReadHalf()][ReadSlot()]);
    return true;
}

TStringBoolBuffer::TStringBoolBuffer(int size) : TBufferBase(size)
{
    for (int half = 0; half < 2; ++half) {
        FText[half].resize(Size());
        FFlag[half].resize(Size());
    }
}

void TStringBoolBuffer::Put(std::string_view s, bool b)
{
    std::lock_guard guard(Lock);
    const int w = WriteHalf();
    const int slot = WriteSlot();
    FText[w][slot].assign(s);
    FFlag[w][slot] = b;
    IncWrite();
}

bool TStringBoolBuffer::Get(std::string &s, bool &b)
{
    if (!NextRead()) {
        s.clear();
        b = false;
        return false;
    }
    s = std::move(FText[ReadHalf()][ReadSlot()]);
    b = FFlag[ReadHalf()][ReadSlot()] != 0;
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
    w = std::max(w, 1);
    if (w == FWidth)
        return;
    Clear();
    std::lock_guard guard(Lock);
    FWidth = w;
    for (auto &half : FData) {
        half.assign(static_cast<std::size_t>(Size()) * FWidth, 0.0);
        half.shrink_to_fit();
    }
    FRow.assign(FWidth, 0.0);
    FRow.shrink_to_fit();
}

void TDoubleRowBuffer::Put(std::span<const double> row)
{
    std::lock_guard guard(Lock);
    double *dst = FData[WriteHalf()].data() + static_cast<std::size_t>(WriteSlot()) * FWidth;
    const std::size_t n = std::min(row.size(), static_cast<std::size_t>(FWidth));
    std::copy_n(row.begin(), n, dst);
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
// Growable leaf queues

TStringExtendBuffer::TStringExtendBuffer(int size) : TExtendBufferBase(size)
{
    FData[0].resize(Size());
    FData[1].resize(Size());
}

void TStringExtendBuffer::SetCapacityA(int n)
{
    ResizeStorage(FData[0], n);
    TExtendBufferBase::SetCapacityA(n);
}

void TStringExtendBuffer::SetCapacityB(int n)
{
    ResizeStorage(FData[1], n);
    TExtendBufferBase::SetCapacityB(n);
}

void TStringExtendBuffer::Put(std::string_view s)
{
    std::lock_guard guard(Lock);
    FData[WriteHalf()][WriteSlot()].assign(s);
    IncWrite();
}

bool TStringExtendBuffer::Get(std::string &s)
{
    if (!NextRead()) {
        s.clear();
        return false;
    }
    s = std::move(FData[ReadHalf()][ReadSlot()]);
    return true;
}

TStringIntExtendBuffer::TStringIntExtendBuffer(int size) : TExtendBufferBase(size)
{
    for (int half = 0; half < 2; ++half) {
        FText[half].resize(Size());
        FInt[half].resize(Size());
    }
}

void TStringIntExtendBuffer::SetCapacityA(int n)
{
    ResizeStorage(FText[0], n);
    ResizeStorage(FInt[0], n);
    TExtendBufferBase::SetCapacityA(n);
}

void TStringIntExtendBuffer::SetCapacityB(int n)
{
    ResizeStorage(FText[1], n);
    ResizeStorage(FInt[1], n);
    TExtendBufferBase::SetCapacityB(n);
}

void TStringIntExtendBuffer::Put(std::string_view s, int i)
{
    std::lock_guard guard(Lock);
    const int w = WriteHalf();
    const int slot = WriteSlot();
    FText[w][slot].assign(s);
    FInt[w][slot] = i;
    IncWrite();
}

bool TStringIntExtendBuffer::Get(std::string &s, int &i)
{
    if (!NextRead()) {
        s.clear();
        i = 0;
        return false;
    }
    s = std::move(FText[ReadHalf()][ReadSlot()]);
    i = FInt[ReadHalf()][ReadSlot()];
    return true;
}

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
    w = std::max(w, 1);
    if (w == FWidth)
        return;
    Clear();
    std::lock_guard guard(Lock);
    FWidth = w;
    for (int half = 0; half < 2; ++half) {
        FData[half].clear();
        ResizeStorage(FData[half], static_cast<std::size_t>(Capacity(half)) * FWidth);
    }
}

TKombiArrayExtendBuffer::TRowWriter TKombiArrayExtendBuffer::BeginRow()
{
    Lock.lock();
    return TRowWriter(this);
}

TKombiArrayExtendBuffer::TRowWriter::TRowWriter(TRowWriter &&other) noexcept : FQueue(other.FQueue)
{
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
    FQueue = nullptr;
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
