#pragma once

#include <cstdint>

// Monotonic time and sleeping (the performance counter, the tick count and
// Sleep of the original platform).
namespace platform {

// Seconds since an arbitrary fixed point, from the monotonic clock.
double monotonicSeconds();
// Milliseconds since an arbitrary fixed point; wraps like a 32-bit tick count.
uint32_t monotonicMillis();
// Suspends the calling thread for at least ms milliseconds (nothing for 0 or less).
void sleepMillis(int ms);

} // namespace platform
