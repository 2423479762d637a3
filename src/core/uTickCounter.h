#pragma once
// The program's 64-bit millisecond clock: monotonic, never goes backwards and
// is unaffected by changes of the wall-clock time.

#include <cstdint>

class TVirtualTickcount64
{
public:
    // Milliseconds since an arbitrary start.
    std::int64_t GetTickCount64() const;
};

extern TVirtualTickcount64 TickCounter;
