#pragma once
// What `provision` is asked to do, from its options: parsed and checked by
// the parent, and handed to each child as one JSON document.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "core/service/calibration.h"
#include "core/settings/settings_file.h"

namespace zaz::cli {

inline constexpr int kMaxProvisionJobs = 50;

struct ProvisionPlan {
    std::string firmwareFile;     // empty: no update
    std::string firmwareVersion;  // e.g. "V4.3"; empty: always update when a file is given
    std::string settingsFile;     // empty: no settings
    bool calibrate = false;
    // Fixed once for the whole run: a run across midnight writes one date.
    TesterMark mark{};
    CalendarDate calibrationDate{};
    std::optional<std::vector<std::uint32_t>> ports;  // none: every adapter found
    std::optional<int> expect;
    int jobs = 0;  // 0: all at once
    std::string logFile;
    std::string station;       // empty: this computer's name
    std::string operatorName;  // empty: the login name
};

// The adapter a child works on, and the image's digest the parent read.
struct ProvisionChildTarget {
    std::uint32_t portId = 0;
    std::string serialNumber;
    std::optional<std::uint32_t> location;
    std::string imageSha256;
};

// What names the adapter's run in the station log, which the child writes
// its own records to.
struct ChildJournal {
    std::string logFile;
    std::string runId;
    std::string batchId;
    std::string station;
    std::string operatorName;
    std::string settingsSha256;
};

// The settings file as the parent read and checked it: every device of a
// run gets these, whatever happens to the file meanwhile.
struct CheckedSettings {
    SettingsFileData data;
    SettingsFileNumbers numbers;
};

// Everything a child needs. It reaches the child on its standard input, so
// nothing the user typed passes through the child's command line.
struct ChildPlan {
    ProvisionPlan plan;
    ProvisionChildTarget target;
    ChildJournal journal;
    std::optional<CheckedSettings> settings;
    std::string language;
    bool simulate = false;
    std::string benchFile;
    std::string traceFile;              // this child's own trace; empty: none
    std::vector<std::string> runFiles;  // the run's other files, which the trace must not be
    bool realtime = false;
    bool stay = false;
};

// Parses provision's options. False with a usage `error`.
bool ParseProvisionPlan(const CommandArgs& args, ProvisionPlan& plan, std::string& error);

// The child's plan as one line of JSON, and back. False with `error` when
// the document is not a whole plan.
std::string ChildPlanDocument(const ChildPlan& plan);
bool ParseChildPlanDocument(const std::string& text, ChildPlan& plan, std::string& error);

// "FILE.PORTID.EXT" (or "FILE.PORTID" without an extension): each adapter's trace.
std::string TraceFileFor(const std::string& traceFile, std::uint32_t portId);

// Whether `text` is a firmware version as the devices report it ("V4.3").
bool IsFirmwareVersionText(const std::string& text);

}  // namespace zaz::cli
