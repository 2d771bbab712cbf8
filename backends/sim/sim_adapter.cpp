/*
 * Every library call on the adapter passes countCall, which can make the adapter vanish once a
 * call limit is reached. Each change of bit mode or presence goes through applyPins into the
 * device's supply and mode lines. Losing power drops the device replies still on their way.
 */
#include "backends/sim/sim_adapter.h"

#include "core/link/link.h"

namespace zaz {

SimAdapter::SimAdapter(const AdapterConfig& config)
    : config_(config),
      device_(config.device ? std::make_unique<SimDevice>(*config.device) : nullptr),
      line_(device_.get()) {
    // Applies the idle levels, so a configured device is powered from the start.
    applyPins();
}

bool SimAdapter::countCall() {
    if (!present_) return false;
    const int limit = config_.faults.vanishAfterCalls;
    if (limit >= 0 && callsMade_ >= limit) {
        vanish();
        return false;
    }
    ++callsMade_;
    return true;
}

void SimAdapter::vanishAfterCalls(int calls) {
    // Turns a relative count into an absolute limit. With 5 calls made, vanishAfterCalls(3) sets
    // the limit to 8: three more calls pass and the fourth makes the adapter vanish.
    config_.faults.vanishAfterCalls = calls < 0 ? -1 : callsMade_ + calls;
}

void SimAdapter::vanish() {
    present_ = false;
    if (device_) device_->setLines(false, false);  // USB power gone
    line_.dropDeviceReplies();
}

void SimAdapter::open(FtHandle handle) {
    handle_ = handle;
    readTimeoutMs = kReadTimeoutMs;
    line_.reset();
}

void SimAdapter::close() {
    handle_ = 0;
    line_.reset();
}

void SimAdapter::setBitMode(std::uint8_t mask, std::uint8_t mode) {
    bitMode_ = mode;
    pinMask_ = mask;
    applyPins();
}

std::uint8_t SimAdapter::pinLevels() const {
    if (!present_) return 0;
    if (bitMode_ != kFtBitModeCbusBitbang) return kIdlePinLevels;
    // The upper nibble picks the driven pins. Mask 0xC8 drives CBUS2 and CBUS3 from the low nibble
    // 0x8, so the result is 0x08: supply off, mode line high.
    const std::uint8_t driven = pinMask_ >> 4;
    return static_cast<std::uint8_t>(((pinMask_ & driven) | (kIdlePinLevels & ~driven)) & 0x0F);
}

void SimAdapter::applyPins() {
    if (!device_ || !present_) return;
    const std::uint8_t levels = pinLevels();
    const bool wasPowered = device_->powered();
    device_->setLines(levels & cbus::kSupplyPin, levels & cbus::kModePin);
    // Only a loss of power drops pending replies; switching the power on leaves the line alone.
    if (wasPowered && !device_->powered()) line_.dropDeviceReplies();
}

}  // namespace zaz
