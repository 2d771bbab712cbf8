/*
 * The real clock reads steady_clock, which never jumps back when the wall time changes.
 */
#include "core/clock.h"

#include <chrono>
#include <thread>

namespace zaz {

std::int64_t SystemClock::nowUs() const {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void SystemClock::sleepUs(std::int64_t us) {
    // Zero or negative durations return at once.
    if (us > 0) std::this_thread::sleep_for(std::chrono::microseconds(us));
}

}  // namespace zaz
