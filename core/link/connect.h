#pragma once
// Waking the device through the adapter's CBUS pins: CBUS2 is its supply,
// CBUS3 the mode line it samples at power-up. Powered up with the mode line
// high the device talks to this program; with it low it runs in its
// operating mode.
#include <cstdint>
#include <span>

#include "core/link/frames.h"
#include "core/link/link.h"
#include "core/log.h"

namespace zaz {

// One step of a pin sequence: a change byte for SetCbusPins, then a pause.
struct PinStep {
    std::uint8_t change;
    std::int64_t pauseAfterMs;
};

// Supply off with the mode line low, 500 ms for the device to discharge, mode
// line high while the supply comes back, held 250 ms for the device to
// sample it, then released.
inline constexpr PinStep kServicePowerUp[] = {
    {cbus::kModeLow, 0}, {cbus::kSupplyOff, 500}, {cbus::kModeHigh, 0},
    {cbus::kSupplyOn, 250}, {cbus::kModeLow, 0},
};
// The same power cycle with the mode line low throughout.
inline constexpr PinStep kOperatingPowerUp[] = {
    {cbus::kModeLow, 0}, {cbus::kSupplyOff, 500}, {cbus::kSupplyOn, 0},
};
// The device needs this long after the queues were emptied before it listens.
inline constexpr std::int64_t kIdentifyDelayMs = 50;

// Drives the steps in order. Pin results are not examined: the identify
// exchange that follows tells whether the device woke up.
void RunPinSequence(LinkContext& link, FtHandle handle, std::span<const PinStep> steps);

// The service power-up followed by emptying both adapter queues.
void PowerUpForService(LinkContext& link, FtHandle handle);

enum class IdentifyResult {
    Connected,
    NoReply,   // fewer than 5 bytes: "NICHT verbunden(1) !"
    BadCheck,  // wrong check byte: "NICHT verbunden(2) !"
};

struct IdentifyOutcome {
    IdentifyResult result = IdentifyResult::NoReply;
    IdentityBlock identity;
};

// Waits 50 ms, sends the identify request and checks its 5-byte reply. Writes
// the outcome to the log; with `dataOutput` the log is cleared first and the
// four data bytes are dumped.
IdentifyOutcome IdentifyDevice(LinkContext& link, FtHandle handle, Log& log, bool dataOutput);

// Restarts the device in its operating mode and reports it in the log.
void PowerUpForOperation(LinkContext& link, FtHandle handle, Log& log);

}  // namespace zaz
