#include "backends/sim/sim_device.h"

#include <algorithm>

#include "core/link/frames.h"
#include "core/settings/device_cells.h"
#include "core/settings/status_block.h"

namespace zaz {
namespace {

// A pause this long inside a request means the frame before it was cut
// short; the device starts a new frame with the next byte.
constexpr std::int64_t kFrameGapUs = 20'000;
// What the device answers to the update-mode command (not examined).
constexpr std::uint8_t kBootloaderStartAnswer = 0x00;

void PutWord(std::vector<std::uint8_t>& block, std::size_t at, std::uint16_t value) {
    block[at] = static_cast<std::uint8_t>(value >> 8);
    block[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

}  // namespace

SimDevice::SimDevice(const DeviceConfig& config)
    : cells_(config.cells),
      references_(config.references),
      calibrationValues_(config.calibrationValues),
      counter_(config.counter),
      measurements_(config.sensitivity ? DeviceMeasurements{} : config.measurements),
      status_(config.status),
      firmwareVersion_(config.firmwareVersion),
      firmwareAfterUpdate_(config.firmwareAfterUpdate),
      deviceId_(config.deviceId),
      requiredVersion_(config.requiredVersion),
      replyDelayUs_(config.replyDelayUs),
      faults_(config.faults),
      touchEveryReads_(config.touchEveryReads),
      bootloader_(config.faults.bootloader) {
    // Left in its bootloader by an earlier run: still powered, waiting for
    // the handshake.
    if (config.inBootloader) {
        mode_ = Mode::Bootloader;
        bootloader_.start();
    }
}

void SimDevice::setLines(bool supply, bool modeLine) {
    if (!supply) {
        mode_ = Mode::Off;
        frame_.clear();
        return;
    }
    if (mode_ != Mode::Off) return;  // already running: the mode line no longer matters
    ++powerUps_;
    mode_ = modeLine ? Mode::Manager : Mode::Operating;
}

std::vector<std::uint8_t> SimDevice::receive(std::uint8_t byte, std::int64_t atUs) {
    if (mode_ == Mode::Bootloader) return receiveInBootloader(byte, atUs);
    // Operating mode runs the button and ignores the line.
    if (!answering()) return {};
    if (!frame_.empty() && atUs - lastByteUs_ > kFrameGapUs) frame_.clear();
    frame_.push_back(byte);
    lastByteUs_ = atUs;
    if (frame_.size() < frame::kEchoLength) return {};
    std::vector<std::uint8_t> reply = handleFrame();
    frame_.clear();
    return applyReplyFaults(std::move(reply));
}

std::vector<std::uint8_t> SimDevice::handleFrame() {
    const std::uint8_t value = frame_[0];
    const std::uint8_t address = frame_[1];
    if (static_cast<std::uint8_t>(value + address) != frame_[2]) return {};  // corrupt: ignored
    if (address == frame::kAddressCommand) return command(value);
    if (address == frame::kAddressCellRead) return {cells_[value], cells_[value]};
    writeCell(address, value);
    return {};
}

std::vector<std::uint8_t> SimDevice::command(std::uint8_t code) {
    switch (code) {
        case frame::kCmdIdentify:
        case frame::kCmdVersion:
            return identityReply();
        case frame::kCmdReadAll:
            return statusBlock();
        case frame::kCmdMeasure:
            return measure();
        case frame::kCmdBootloader:
            return enterBootloader();
        default:
            return {};  // unknown commands go unanswered
    }
}

std::vector<std::uint8_t> SimDevice::identityReply() const {
    std::vector<std::uint8_t> reply = {firmwareVersion_, static_cast<std::uint8_t>(deviceId_ >> 8),
                                       static_cast<std::uint8_t>(deviceId_ & 0xFF),
                                       requiredVersion_};
    reply.push_back(SumByte(reply.data(), reply.size()));
    return reply;
}

std::vector<std::uint8_t> SimDevice::statusBlock() {
    namespace sb = status_block;
    ++counter_;  // counts the read-alls
    advanceTouch();
    std::vector<std::uint8_t> block(sb::kLength, 0);
    std::copy_n(cells_.begin(), 16, block.begin() + sb::kSettings);
    PutWord(block, sb::kReference0, references_[0]);
    PutWord(block, sb::kReference1, references_[1]);
    PutWord(block, sb::kReference2, references_[2]);
    PutWord(block, sb::kCounter, static_cast<std::uint16_t>(counter_ >> 16));
    PutWord(block, sb::kCounter + 2, static_cast<std::uint16_t>(counter_ & 0xFFFF));
    PutWord(block, sb::kT, measurements_.t);
    PutWord(block, sb::kTK, liveLevel());
    PutWord(block, sb::kTemp, measurements_.temp);
    PutWord(block, sb::kTon, measurements_.ton);
    PutWord(block, sb::kToff, measurements_.toff);
    block[sb::kStatusByte] = statusByte();
    const std::vector<std::uint8_t> identity = identityReply();
    std::copy_n(identity.begin(), kIdentityBlockLength, block.begin() + sb::kIdentity);
    block[sb::kCheck] = SumByte(block.data(), sb::kCheck);
    return block;
}

// Measures the reference at the reaction speed in cell 15 and keeps it as
// that speed's reference. The fast speed is measured last in a calibration,
// so it is the one that counts the calibration.
std::vector<std::uint8_t> SimDevice::measure() {
    const std::uint8_t speed = cells_[cells::kReaction];
    if (speed > 2 || faults_.measureFails[speed]) return {};  // no reference: no measurement
    const std::uint16_t value = calibrationValues_[speed];
    references_[speed] = value;
    if (speed == 0) {
        std::uint8_t& count = cells_[cells::kCalibrationCount];
        if (count == cells::kErased) count = 0;
        if (count < 0xFE) ++count;  // 0xFF would read as erased
        ++countedCalibrations_;
    }
    std::vector<std::uint8_t> reply = {static_cast<std::uint8_t>(value >> 8),
                                       static_cast<std::uint8_t>(value & 0xFF)};
    reply.push_back(SumByte(reply.data(), reply.size()));
    return reply;
}

// The update-mode command restarts into the bootloader, which answers one
// byte that the host does not examine.
std::vector<std::uint8_t> SimDevice::enterBootloader() {
    mode_ = Mode::Bootloader;
    frame_.clear();
    bootloader_.start();
    return {kBootloaderStartAnswer};
}

// The end frame starts the new firmware in its operating mode; the update is
// counted in cell 255 (erased 0xFF counts as none).
std::vector<std::uint8_t> SimDevice::receiveInBootloader(std::uint8_t byte, std::int64_t atUs) {
    std::vector<std::uint8_t> answer = bootloader_.receive(byte, atUs);
    if (bootloader_.finished()) {
        std::uint8_t& count = cells_[cells::kUpdateCount];
        if (count == cells::kErased) count = 0;
        if (count < 0xFE) ++count;
        ++countedUpdates_;
        if (firmwareAfterUpdate_ >= 0)
            firmwareVersion_ = static_cast<std::uint8_t>(firmwareAfterUpdate_);
        mode_ = Mode::Operating;
    }
    return answer;
}

void SimDevice::writeCell(std::uint8_t address, std::uint8_t value) {
    if (!faults_.stuckCells[address]) cells_[address] = value;
}

// A touch presses the button and switches the output on: the red LED
// lights instead of the green one (the default LED settings).
std::uint8_t SimDevice::statusByte() const {
    namespace sb = status_block;
    if (!touched_) return status_;
    return static_cast<std::uint8_t>((status_ & ~sb::kLedGreen) | sb::kButton | sb::kOutput |
                                     sb::kLedRed);
}

void SimDevice::advanceTouch() {
    if (touchEveryReads_ <= 0 || ++readsSinceTouch_ < touchEveryReads_) return;
    readsSinceTouch_ = 0;
    touched_ = !touched_;
}

// A touching finger pulls the level below the switch-on level, by as much
// as the switch-off level lies above it.
std::uint16_t SimDevice::liveLevel() const {
    if (!touched_ || measurements_.ton == 0) return measurements_.tk;
    const int gap = std::max(1, measurements_.toff - measurements_.ton);
    return static_cast<std::uint16_t>(std::max(0, measurements_.ton - gap));
}

// A corrupted reply differs in its last byte: a command reply's check byte
// no longer matches, a cell read's two bytes no longer agree.
std::vector<std::uint8_t> SimDevice::applyReplyFaults(std::vector<std::uint8_t> reply) {
    if (reply.empty() || faults_.badCheckReplies <= 0) return reply;
    --faults_.badCheckReplies;
    ++reply.back();
    return reply;
}

}  // namespace zaz
