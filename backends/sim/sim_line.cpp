/*
 * Models one adapter's serial line as timed queues on the caller's clock. write puts outgoing
 * bytes on the transmit queue with their end times. advance then replays every due event in time
 * order. When a transmitted byte finishes, transmitted echoes it into the received queue and, if
 * the device hears the line, queues its reply bytes for later arrival. take hands received bytes
 * to the reader, and nextEventUs tells a waiting caller how far to move the clock next.
 */
#include "backends/sim/sim_line.h"

#include <algorithm>

#include "backends/sim/sim_device.h"

namespace zaz {

// Zero baud yields zero duration rather than a division by zero. Example: one 8N1 byte at 2400
// baud is 1 * 10 * 1'000'000 / 2400 = 4166 µs, rounded down.
std::int64_t BytesDurationUs(std::int64_t count, std::uint32_t baud, int bitsPerByte) {
    if (baud == 0) return 0;
    return count * bitsPerByte * 1'000'000 / baud;
}

// Each end is computed from the whole count since startUs, so rounding never accumulates. Three
// bytes at 2400 baud end at 12500 µs, not 3 * 4166 = 12498.
std::int64_t SimLine::Burst::nextEndUs(std::int64_t earliestUs, std::uint32_t baud, int bits) {
    if (earliestUs >= freeAtUs) {  // sender idle: a new burst starts
        startUs = earliestUs;
        count = 0;
    }
    ++count;
    freeAtUs = startUs + BytesDurationUs(count, baud, bits);
    return freeAtUs;
}

void SimLine::setFormat(int wordLength, bool twoStopBits, bool parity) {
    // Start bit, data bits, optional parity, then one stop bit or two. For 8N1 this is 1 + 8 + 0 +
    // 1 = 10.
    bitsPerByte_ = 1 + wordLength + (parity ? 1 : 0) + (twoStopBits ? 2 : 1);
    format8N1_ = wordLength == 8 && !twoStopBits && !parity;
}

bool SimLine::deviceHears() const {
    return device_ != nullptr && baud_ == kDeviceBaud && format8N1_;
}

void SimLine::write(const std::uint8_t* data, std::uint32_t count, std::int64_t nowUs) {
    for (std::uint32_t i = 0; i < count; ++i) {
        // Consecutive bytes share one burst while the sender is still busy, so they leave back to
        // back.
        transmit_.push_back({data[i], transmitBurst_.nextEndUs(nowUs, baud_, bitsPerByte_)});
    }
}

void SimLine::transmitted(const TimedByte& byte) {
    received_.push_back(byte.value);  // the adapter's loopback
    // The echo happens even when the device cannot hear, for example at the wrong rate or format.
    if (!deviceHears()) return;
    const auto reply = device_->receive(byte.value, byte.atUs);
    // Reply bytes queue from the device's delay after the heard byte's end, or later if an earlier
    // reply is still sending.
    const std::int64_t earliest = byte.atUs + device_->replyDelayUs();
    for (std::uint8_t value : reply) {
        replies_.push_back(
            {value, replyBurst_.nextEndUs(earliest, kDeviceBaud, kDeviceBitsPerByte)});
    }
}

void SimLine::advance(std::int64_t nowUs) {
    for (;;) {
        const bool transmitDue = !transmit_.empty() && transmit_.front().atUs <= nowUs;
        const bool replyDue = !replies_.empty() && replies_.front().atUs <= nowUs;
        // On equal times the transmit side goes first. transmitted may queue new replies, so the
        // loop checks both queues again each round.
        if (transmitDue && (!replyDue || transmit_.front().atUs <= replies_.front().atUs)) {
            const TimedByte byte = transmit_.front();
            transmit_.pop_front();
            transmitted(byte);
        } else if (replyDue) {
            received_.push_back(replies_.front().value);
            replies_.pop_front();
        } else {
            return;
        }
    }
}

std::optional<std::int64_t> SimLine::nextEventUs() const {
    std::optional<std::int64_t> next;
    if (!transmit_.empty()) next = transmit_.front().atUs;
    if (!replies_.empty())
        next = std::min(next.value_or(replies_.front().atUs), replies_.front().atUs);
    return next;
}

std::uint32_t SimLine::take(std::uint8_t* buffer, std::uint32_t count) {
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(count, received_.size()));
    std::copy_n(received_.begin(), n, buffer);
    received_.erase(received_.begin(), received_.begin() + n);
    return n;
}

void SimLine::purgeTransmit(std::int64_t nowUs) {
    transmit_.clear();
    // freeAtUs = nowUs makes the next write start a fresh burst at its own time.
    transmitBurst_ = Burst{nowUs, 0, nowUs};
}

void SimLine::dropDeviceReplies() {
    replies_.clear();
    replyBurst_ = Burst{};
}

void SimLine::reset() {
    transmit_.clear();
    replies_.clear();
    received_.clear();
    transmitBurst_ = Burst{};
    replyBurst_ = Burst{};
    // Back to the same defaults the members start with.
    baud_ = 9600;
    bitsPerByte_ = kDeviceBitsPerByte;
    format8N1_ = true;
}

}  // namespace zaz
