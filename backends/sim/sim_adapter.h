#pragma once
// One simulated USB-serial adapter: its identity and EEPROM words, whether
// it is open (and by whom), its line, its four CBUS pins and the device they
// supply. The pins power the device: CBUS2 is its supply, CBUS3 the mode
// line. Pins that are not driven (bit mode off, or direction input) rest at
// the board's idle levels: supply on, mode line low, so an untouched bench
// has the device running in its operating mode.
#include <cstdint>
#include <memory>

#include "backends/sim/bench_config.h"
#include "backends/sim/sim_device.h"
#include "backends/sim/sim_line.h"
#include "core/link/ftdi_api.h"

namespace zaz {

inline constexpr std::uint8_t kIdlePinLevels = 0x04;  // CBUS2 high, others low

class SimAdapter {
public:
    explicit SimAdapter(const AdapterConfig& config);

    const AdapterConfig& config() const { return config_; }
    SimDevice* device() { return device_.get(); }
    SimLine& line() { return line_; }

    // Presence: a vanished adapter is unplugged for good.
    bool present() const { return present_; }
    // Counts one library call on this adapter; false once it has vanished.
    bool countCall();
    void vanishAfterCalls(int calls);  // -1: never
    void setBusy(bool busy) { config_.faults.busy = busy; }
    void setEepromFails(bool fails) { config_.faults.eepromFails = fails; }

    bool isOpen() const { return handle_ != 0; }
    FtHandle handle() const { return handle_; }
    void open(FtHandle handle);
    void close();

    void setBitMode(std::uint8_t mask, std::uint8_t mode);
    // What the four pins carry now, driven or idle.
    std::uint8_t pinLevels() const;

    std::uint32_t readTimeoutMs = kReadTimeoutMs;

private:
    void applyPins();
    void vanish();

    AdapterConfig config_;
    std::unique_ptr<SimDevice> device_;
    SimLine line_;
    bool present_ = true;
    int callsMade_ = 0;
    FtHandle handle_ = 0;
    std::uint8_t bitMode_ = kFtBitModeReset;
    std::uint8_t pinMask_ = 0;  // directions in the upper, levels in the lower nibble
};

}  // namespace zaz
