#pragma once
// The clock the window program hands to the adapter library and the link:
// time and sleeps come from the clock beneath, but a long sleep is cut into
// slices and the windows get a chance to repaint after each one, so a read
// that waits 1500 ms for a silent device does not freeze them.
#include <algorithm>
#include <cstdint>
#include <functional>

#include "core/clock.h"

namespace zaz {

class WindowClock final : public Clock {
public:
    explicit WindowClock(Clock& base) : base_(base) {}

    // Called with the time after each slice of a sleep.
    void setPump(std::function<void(std::int64_t nowUs)> pump) { pump_ = std::move(pump); }

    std::int64_t nowUs() const override { return base_.nowUs(); }
    void sleepUs(std::int64_t us) override {
        while (us > 0) {
            const std::int64_t slice = std::min(us, kSliceUs);
            base_.sleepUs(slice);
            us -= slice;
            if (pump_) pump_(base_.nowUs());
        }
    }

    static constexpr std::int64_t kSliceUs = 20'000;

private:
    Clock& base_;
    std::function<void(std::int64_t)> pump_;
};

}  // namespace zaz
