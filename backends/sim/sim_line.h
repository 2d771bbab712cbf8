#pragma once
// One adapter's serial line in time. Bytes written queue for transmission and
// leave back to back at the set rate; when a byte's transmission ends, the
// adapter's own loopback makes it readable (the echo) and the device hears
// it. The device's reply bytes arrive one byte time apart after its reply
// delay. Times are clock microseconds; each byte's end is computed from the
// byte count since its burst began, so long transfers do not drift.
#include <cstdint>
#include <deque>
#include <optional>

namespace zaz {

class SimDevice;

inline constexpr std::uint32_t kDeviceBaud = 2400;
inline constexpr int kDeviceBitsPerByte = 10;  // start bit, 8 data bits, stop bit

// Transmission time of `count` bytes, from the start of the first.
std::int64_t BytesDurationUs(std::int64_t count, std::uint32_t baud, int bitsPerByte);

class SimLine {
public:
    explicit SimLine(SimDevice* device) : device_(device) {}

    void setBaud(std::uint32_t baud) { baud_ = baud; }
    std::uint32_t baud() const { return baud_; }
    // Frame format; the device hears only 8N1 at its own rate.
    void setFormat(int wordLength, bool twoStopBits, bool parity);

    void write(const std::uint8_t* data, std::uint32_t count, std::int64_t nowUs);
    // Lets everything happen that is due by `nowUs`, in time order.
    void advance(std::int64_t nowUs);
    // When the next byte ends its transmission or arrives; none when idle.
    std::optional<std::int64_t> nextEventUs() const;

    std::uint32_t readable() const { return static_cast<std::uint32_t>(received_.size()); }
    std::uint32_t pendingTransmit() const { return static_cast<std::uint32_t>(transmit_.size()); }
    // Moves up to `count` readable bytes into `buffer`; returns how many.
    std::uint32_t take(std::uint8_t* buffer, std::uint32_t count);

    void purgeReceive() { received_.clear(); }
    void purgeTransmit(std::int64_t nowUs);
    // The device lost its supply: what it had not sent yet never comes.
    void dropDeviceReplies();
    // The adapter was closed: queues empty, line back to its power-on rate.
    void reset();

private:
    struct TimedByte {
        std::uint8_t value;
        std::int64_t atUs;
    };
    // Back-to-back bytes from one sender, timed from the burst's start.
    struct Burst {
        std::int64_t startUs = 0;
        std::int64_t count = 0;
        std::int64_t freeAtUs = 0;  // when the sender is idle again
        std::int64_t nextEndUs(std::int64_t earliestUs, std::uint32_t baud, int bits);
    };

    bool deviceHears() const;
    void transmitted(const TimedByte& byte);

    SimDevice* device_;
    std::uint32_t baud_ = 9600;  // the adapter's rate before it is set
    int bitsPerByte_ = kDeviceBitsPerByte;
    bool format8N1_ = true;
    std::deque<TimedByte> transmit_;  // atUs: end of transmission
    std::deque<TimedByte> replies_;   // atUs: arrival of the whole byte
    std::deque<std::uint8_t> received_;
    Burst transmitBurst_;
    Burst replyBurst_;
};

}  // namespace zaz
