#pragma once
// Time source for every pause and time-out that talks to the device. The
// window uses the system clock; tests and the command line use a virtual
// clock whose sleeps only move its own time forward.
#include <cstdint>

namespace zaz {

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t nowUs() const = 0;
    virtual void sleepUs(std::int64_t us) = 0;

    std::int64_t nowMs() const { return nowUs() / 1000; }
    void sleepMs(std::int64_t ms) { sleepUs(ms * 1000); }
};

class SystemClock final : public Clock {
public:
    std::int64_t nowUs() const override;
    void sleepUs(std::int64_t us) override;
};

class VirtualClock final : public Clock {
public:
    std::int64_t nowUs() const override { return now_; }
    void sleepUs(std::int64_t us) override {
        if (us > 0) now_ += us;
    }

private:
    std::int64_t now_ = 0;
};

}  // namespace zaz
