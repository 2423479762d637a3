/*
 * Supplies the shared TickCounter, which reads milliseconds from std::chrono::steady_clock.
 */
#include "core/uTickCounter.h"

#include <chrono>

TVirtualTickcount64 TickCounter;

std::int64_t TVirtualTickcount64::GetTickCount64() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
