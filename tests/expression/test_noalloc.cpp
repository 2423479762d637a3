// Evaluating a compiled input allocates nothing: every reader runs on the
// receiving thread for each frame. The global allocation functions of this
// test program count while a flag is set; sanitizer builds keep their own
// allocator and skip the check.

#include "ExprTestSupport.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Sanitizer builds turn counting off, so the replacement allocation functions below are not
// compiled in.
#define DW_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define DW_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef DW_COUNT_ALLOCATIONS
#define DW_COUNT_ALLOCATIONS 1
#endif

namespace
{
// Relaxed atomics are enough here. Only the counter's final value matters, and it is read after
// counting has stopped.
std::atomic<bool> Counting{false};
std::atomic<long> Allocations{0};
} // namespace

#if DW_COUNT_ALLOCATIONS
namespace
{
// Every replacement operator new ends here. Allocations are counted only while Counting is set.
void *CountedAlloc(std::size_t n)
{
    if (Counting.load(std::memory_order_relaxed))
        Allocations.fetch_add(1, std::memory_order_relaxed);
    // A zero-byte request asks malloc for 1 byte, so that operator new can return a non-null
    // pointer for size 0.
    void *p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}
void *CountedAlignedAlloc(std::size_t n, std::align_val_t a)
{
    if (Counting.load(std::memory_order_relaxed))
        Allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t align = static_cast<std::size_t>(a);
    // The size is rounded up to a multiple of the alignment, as aligned_alloc requires. For
    // example, 10 bytes at alignment 32 become 32.
    void *p = std::aligned_alloc(align, (n + align - 1) / align * align);
    if (!p)
        throw std::bad_alloc();
    return p;
}
} // namespace

void *operator new(std::size_t n)
{
    return CountedAlloc(n);
}
void *operator new[](std::size_t n)
{
    return CountedAlloc(n);
}
void *operator new(std::size_t n, const std::nothrow_t &) noexcept
{
    // The nothrow forms turn the bad_alloc thrown by CountedAlloc into a null result.
    try {
        return CountedAlloc(n);
    } catch (...) {
        return nullptr;
    }
}
void *operator new[](std::size_t n, const std::nothrow_t &) noexcept
{
    try {
        return CountedAlloc(n);
    } catch (...) {
        return nullptr;
    }
}
void *operator new(std::size_t n, std::align_val_t a)
{
    return CountedAlignedAlloc(n, a);
}
void *operator new[](std::size_t n, std::align_val_t a)
{
    return CountedAlignedAlloc(n, a);
}
// Every delete form calls free, which matches both malloc and aligned_alloc.
void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete[](void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void *p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void *p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void *p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
#endif

namespace
{

class NoAllocationTest : public ExprTest
{
};

TEST_F(NoAllocationTest, EvaluationsAllocateNothing)
{
    if (!DW_COUNT_ALLOCATIONS)
        GTEST_SKIP() << "sanitizer build keeps its own allocator";

    // These registrations let kennlinie() and sheet() compile in the last source. They happen
    // before counting starts.
    TDynaFunctionDefins table;
    table.Name = "kennlinie";
    table.Evaluator = [](double x) { return x * 2; };
    AddDynaFunction(&table);
    SheetSelectHook = [](int) {};
    SheetCurrentHook = [] { return 1; };

    const char *sources[] = {
        "#1*2+#2",
        "floatavg(#1;10)",
        "last(#1)+z(#1)+seqmin(#1)+seqmax(#1)+count()",
        "-#1^2 mod 7 + (#1 bitand 7) - (#2 bitor 1) * (#1 bitxor #2) / 3",
        "#1 == #2 or #1 /= 3 and #1 < 4 xor #1 <= 5 and #2 > 1 or #2 >= 9",
        "min(#1;#2;3)+max(#1;4)+if(#1;2;3)+if(#2;1)+null(#1;#2)+ans()+pi()+eule()",
        "sin(#1)+cos(#1)+tan(#1)+arcsin(0,5)+arccos(0,5)+arctan(#1)+deg(#1)+rad(#1)",
        "sqrt(#1)+nroot(3;#1)+log(#1)+ln(#1)+abs(#1)+round(#1)+round(#1;2)+not(#1)",
        "bitnot(#1;8)+int8(#1)+int16(#1)+int32(#1)+uint8(#1)+uint16(#1)+uint32(#1)",
        "datetime()+date()+time()+sheet(#2)+kennlinie(#1)",
    };
    // Compiling is allowed to allocate. Every input is therefore compiled before any allocation is
    // counted.
    std::vector<std::unique_ptr<TCompiledInput>> inputs;
    for (const char *source : sources) {
        inputs.push_back(std::make_unique<TCompiledInput>());
        ASSERT_TRUE(Compile(source, *inputs.back())) << source << ": " << LastMessage();
    }
    TMemFunction::ResetAll();
    // the first round sizes the moving-average window
    Ch[1] = 1.25;
    Ch[2] = 2;
    for (const auto &input : inputs)
        Evaluate(*input);

    // The counter is reset after the warm-up round, so only the 100 measured rounds count. A
    // single allocation in any evaluation fails the test.
    Allocations = 0;
    Counting = true;
    for (int i = 0; i < 100; ++i) {
        // The value changes every round, so the evaluations do not repeat identical inputs.
        Ch[1] = i * 0.37;
        for (const auto &input : inputs)
            Evaluate(*input, i);
    }
    Counting = false;
    EXPECT_EQ(Allocations.load(), 0);
}

} // namespace
