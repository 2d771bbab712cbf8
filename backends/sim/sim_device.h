#pragma once
// The device on the far end of the line: 256 memory cells, the reference
// values and identity of its firmware, and the replies to request frames.
// It sees the line byte by byte, as each byte's transmission ends, and says
// what it sends back; the adapter's line puts the reply on the wire after
// replyDelayUs(). Timing beyond frame assembly is the line's business.
#include <array>
#include <cstdint>
#include <vector>

#include "backends/sim/bench_config.h"
#include "backends/sim/sim_bootloader.h"

namespace zaz {

class SimDevice {
public:
    // Off: no supply. Operating: powered with the mode line low, answers
    // nothing. Manager: powered with the mode line high, answers requests.
    // Bootloader: after the update-mode command, until the end frame or
    // until the supply goes off.
    enum class Mode { Off, Operating, Manager, Bootloader };

    explicit SimDevice(const DeviceConfig& config);

    // The supply and mode lines as the adapter's pins drive them now.
    void setLines(bool supply, bool modeLine);
    // One byte fully received at `atUs`; returns the reply it triggers.
    std::vector<std::uint8_t> receive(std::uint8_t byte, std::int64_t atUs);

    Mode mode() const { return mode_; }
    bool powered() const { return mode_ != Mode::Off; }
    bool answering() const { return mode_ == Mode::Manager && !faults_.silent; }
    std::int64_t replyDelayUs() const {
        return mode_ == Mode::Bootloader ? kSimBlockProgramUs : replyDelayUs_;
    }

    // The version the identity block reports now.
    std::uint8_t firmwareVersion() const { return firmwareVersion_; }
    std::uint8_t cell(int address) const { return cells_[address & 0xFF]; }
    void setCell(int address, std::uint8_t value) { cells_[address & 0xFF] = value; }
    std::uint16_t reference(int speed) const { return references_[speed]; }
    std::uint32_t counter() const { return counter_; }
    int powerUps() const { return powerUps_; }
    // Calibrations and updates counted since the device was made (also past
    // the stop of their cells at 254).
    int countedCalibrations() const { return countedCalibrations_; }
    int countedUpdates() const { return countedUpdates_; }
    // The bootloader with the flash it programs (application area).
    SimBootloader& bootloader() { return bootloader_; }
    const std::vector<std::uint8_t>& flash() const { return bootloader_.flash(); }

    // Faults, switched on and off while the bench runs.
    void setSilent(bool silent) { faults_.silent = silent; }
    void corruptNextReplies(int count) { faults_.badCheckReplies = count; }
    void setCellStuck(int address, bool stuck) { faults_.stuckCells[address & 0xFF] = stuck; }
    // What the sensor shows now (all zero: answers as a sensitivity device).
    void setMeasurements(const DeviceMeasurements& m) { measurements_ = m; }
    void setMeasureFails(int speed, bool fails) { faults_.measureFails.at(speed) = fails; }
    // The live button (see DeviceConfig::touchEveryReads).
    void setTouchEveryReads(int reads) { touchEveryReads_ = reads; }
    bool touched() const { return touched_; }

private:
    std::vector<std::uint8_t> handleFrame();
    std::vector<std::uint8_t> command(std::uint8_t code);
    std::vector<std::uint8_t> identityReply() const;
    std::vector<std::uint8_t> statusBlock();
    std::vector<std::uint8_t> measure();
    void writeCell(std::uint8_t address, std::uint8_t value);
    std::uint8_t statusByte() const;
    void advanceTouch();
    std::uint16_t liveLevel() const;
    std::vector<std::uint8_t> applyReplyFaults(std::vector<std::uint8_t> reply);
    std::vector<std::uint8_t> enterBootloader();
    std::vector<std::uint8_t> receiveInBootloader(std::uint8_t byte, std::int64_t atUs);

    std::array<std::uint8_t, 256> cells_;
    std::array<std::uint16_t, 3> references_;
    std::array<std::uint16_t, 3> calibrationValues_;
    std::uint32_t counter_;
    int countedCalibrations_ = 0;
    int countedUpdates_ = 0;
    DeviceMeasurements measurements_;
    std::uint8_t status_;
    std::uint8_t firmwareVersion_;
    int firmwareAfterUpdate_;
    std::uint16_t deviceId_;
    std::uint8_t requiredVersion_;
    std::int64_t replyDelayUs_;
    DeviceFaults faults_;
    int touchEveryReads_ = 0;
    int readsSinceTouch_ = 0;
    bool touched_ = false;
    SimBootloader bootloader_;

    Mode mode_ = Mode::Off;
    int powerUps_ = 0;
    std::vector<std::uint8_t> frame_;  // bytes of the request being received
    std::int64_t lastByteUs_ = 0;
};

}  // namespace zaz
