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
    {cbus::kModeLow, 0},    {cbus::kSupplyOff, 500}, {cbus::kModeHigh, 0},
    {cbus::kSupplyOn, 250}, {cbus::kModeLow, 0},
};
// The same power cycle with the mode line low throughout.
inline constexpr PinStep kOperatingPowerUp[] = {
    {cbus::kModeLow, 0},
    {cbus::kSupplyOff, 500},
    {cbus::kSupplyOn, 0},
};
// The device needs this long after the queues were emptied before it listens.
inline constexpr std::int64_t kIdentifyDelayMs = 50;
// After a valid identify reply the device gets this long before the settings read.
inline constexpr std::int64_t kReadAfterConnectMs = 250;

enum class PinResult {
    Ok,
    Failed,       // a pin change failed while the adapter still answers
    AdapterGone,  // a pin change failed and the adapter answers nothing more
};

// Drives the steps in order and stops at the first pin change that fails:
// the device would otherwise be left half restarted without anyone knowing.
PinResult RunPinSequence(LinkContext& link, FtHandle handle, std::span<const PinStep> steps);

// The service power-up followed by emptying both adapter queues. On a
// failed pin change the queues are left alone and the result says why.
PinResult PowerUpForService(LinkContext& link, FtHandle handle);

// Writes the message for a failed pin sequence ("Ok" writes nothing).
void ReportPinFailure(Log& log, PinResult result);

enum class IdentifyResult {
    Connected,
    NoReply,      // fewer than 5 bytes: "NICHT verbunden(1) !"
    BadCheck,     // wrong check byte: "NICHT verbunden(2) !"
    AdapterLost,  // the adapter library failed: AdapterLostLine()
};

struct IdentifyOutcome {
    IdentifyResult result = IdentifyResult::NoReply;
    IdentityBlock identity;
};

// Waits 50 ms, sends the identify request and checks its 5-byte reply. Writes
// the outcome to the log; with `dataOutput` the log is cleared first and the
// four data bytes are dumped.
IdentifyOutcome IdentifyDevice(LinkContext& link, FtHandle handle, Log& log, bool dataOutput);

// Restarts the device in its operating mode and reports it in the log; a
// failed pin change is reported as such, never as a disconnect.
PinResult PowerUpForOperation(LinkContext& link, FtHandle handle, Log& log);

}  // namespace zaz
