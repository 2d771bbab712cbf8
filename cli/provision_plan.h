#pragma once
// What `provision` is asked to do, from its options: shared by the parent,
// which checks them, and by each child, which gets them passed on.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "core/service/calibration.h"

namespace zaz::cli {

inline constexpr int kMaxProvisionJobs = 50;

struct ProvisionPlan {
    std::string firmwareFile;     // empty: no update
    std::string firmwareVersion;  // e.g. "V4.3"; empty: always update when a file is given
    std::string settingsFile;     // empty: no settings
    bool calibrate = false;
    std::optional<std::string> tester;  // as given, for the children
    std::optional<std::string> date;
    TesterMark mark{};
    CalendarDate calibrationDate{};
    std::optional<std::vector<std::uint32_t>> ports;  // none: every adapter found
    std::optional<int> expect;
    int jobs = 0;  // 0: all at once
    std::string logFile;
};

// The child's own options: which adapter it works on and the image's digest
// the parent read.
struct ProvisionChildTarget {
    std::uint32_t portId = 0;
    std::string serialNumber;
    std::optional<std::uint32_t> location;
    std::string imageSha256;
};

// Parses provision's options (`child`: the child's as well). False with a
// usage `error`.
bool ParseProvisionPlan(const CommandArgs& args, ProvisionPlan& plan, std::string& error,
                        ProvisionChildTarget* child = nullptr);

// The options that carry `plan`'s steps to a child.
std::vector<std::string> PlanArguments(const ProvisionPlan& plan);

// "FILE.PORTID.EXT" (or "FILE.PORTID" without an extension): each adapter's trace.
std::string TraceFileFor(const std::string& traceFile, std::uint32_t portId);

}  // namespace zaz::cli
