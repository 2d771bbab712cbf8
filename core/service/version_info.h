#pragma once
// The version check (version query, identity and compatibility lines) and
// the device information (calibration history cells and counters).
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/link/frames.h"
#include "core/link/link.h"
#include "core/log.h"
#include "core/settings/program_values.h"

namespace zaz {

enum class VersionOutcome {
    Compatible,    // valid reply requiring this manager version
    Incompatible,  // valid reply requiring another one
    BadCheck,      // 5 bytes with a wrong check byte
    NoReply,       // fewer than 5 bytes
    AdapterLost,   // the adapter library failed
};

struct VersionResult {
    VersionOutcome outcome = VersionOutcome::NoReply;
    IdentityBlock identity;  // valid for Compatible and Incompatible
};

// Sends the version query and reports. A valid reply clears the log and
// writes the firmware line, the ID line and the compatibility line; a failed
// one adds the hyphen line and its error line (AdapterLostLine() when the
// adapter library failed) to what the log shows. The
// caller shows the identity or resets the labels, and beeps on BadCheck.
VersionResult CheckVersion(LinkContext& link, FtHandle handle, ReplyBuffer& buffer, Log& log);

// The calibration history as the information read-out understood it. A day,
// month or year whose read failed stays 255 here but does not count as never
// calibrated: `dateUnread` says so. A tester character whose read failed is
// '?'.
struct DeviceInfo {
    std::uint8_t day = 255;
    std::uint8_t month = 255;
    std::uint8_t year = 255;
    bool calibrated = false;  // the three date cells answered and none is erased
    // A date cell gave no consistent answer and none of those that answered
    // is erased: whether the device was calibrated is not known.
    bool dateUnread = false;
    std::array<std::uint8_t, 3> tester{};  // read only when calibrated
    std::optional<std::uint8_t> calibrations;
    std::optional<std::uint8_t> updates;
    int failedReads = 0;       // cell reads without a consistent answer
    bool stopped = false;      // ended early by the caller's stop check
    bool adapterLost = false;  // ended at a library error, with AdapterLostLine()
};

// Clears the log, reads the history cells (250 ms per cell) and writes
// "Nicht kalibriert!" or the date and tester lines, then the count lines of
// the counters that answered. Every cell read that failed gets an error line
// naming the cell; when a date cell failed and no other one is erased, the
// date is reported as unread, never as "Nicht kalibriert!". `stop`, when
// given, is asked before every cell read; true ends the read-out there. An
// adapter that fails ends it at once with AdapterLostLine().
DeviceInfo ReadDeviceInfo(LinkContext& link, FtHandle handle, ReplyBuffer& buffer, Log& log,
                          const std::function<bool()>& stop = {});

}  // namespace zaz
