#pragma once
// provision's records: the adapters the parent found, the station log's
// line per adapter run, the summary's row and the --json summary.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/link/ftdi_api.h"

namespace zaz::cli {

// An adapter as the parent found it, with what its child needs to open it
// alone: the serial number, and the location when serial numbers repeat.
struct FoundAdapter {
    std::uint32_t portId = 0;
    std::string serialNumber;
    std::optional<std::uint32_t> location;
    bool found = true;  // false: named in --ports but not usable
};

// Lists the usable adapters once (up to 50). With `ports`, those in that
// order, a missing one with `found` false. `unread` gets the serial numbers
// (or USB locations) of adapters of a usable type whose port-ID could not be
// read: open in another program, or a failing EEPROM.
// `moreThanLimit` is set when more usable adapters are attached than the
// search lists; those past the limit are not counted as unread.
std::vector<FoundAdapter> FindAdapters(FtdiApi& api,
                                       const std::optional<std::vector<std::uint32_t>>& ports,
                                       std::vector<std::string>* unread = nullptr,
                                       bool* moreThanLimit = nullptr);

// The files of the run, named in every record.
// The files of the run, and who ran it where, named in every record.
struct RunFiles {
    std::string firmwareFile;
    std::string imageSha256;
    int blocks = 0;
    std::string settingsFile;
    std::string settingsSha256;
    std::string logFile;
    std::string batchId;  // one provision invocation
    std::string station;
    std::string operatorName;
};

// Now, UTC, ISO 8601 ("2026-12-14T09:30:00Z").
std::string UtcNow();

// "provision.jsonl" in the program's folder of the user's state folder.
std::string DefaultStationLog();

// Opens the station log for appending once before the run.
bool CheckRecordLog(const std::string& path, std::string& error);

// Appends the record of one adapter run, built from the child's document.
bool AppendStationRecord(const RunFiles& files, const nlohmann::ordered_json& device,
                         std::string& error);

// The end record of an adapter run (UTC time, host, program version, ...),
// from its device document, which carries its `run_id` and `started`.
nlohmann::ordered_json StationRecord(const RunFiles& files, const nlohmann::ordered_json& device);

// The start record of the adapter run `runId`, written before the adapter's
// first action: a start without an end is a run that was interrupted.
nlohmann::ordered_json StartRecord(const RunFiles& files, const std::string& runId,
                                   const std::string& started, std::uint32_t portId,
                                   const std::string& serial);

struct SummaryRow;
SummaryRow SummaryRowOf(const nlohmann::ordered_json& device);

// The summary object of --json, as JSON text.
std::string SummaryJson(std::size_t adapters, int succeeded, double wallSeconds,
                        const std::string& logFile, int exitStatus);

// The words of an outcome code ("ok", "failed", "stopped", ...).
std::string OutcomeText(const std::string& outcome);
// The words of a device state ("operating", "service", "bootloader",
// "untouched", "unknown").
std::string StateText(const std::string& state);

}  // namespace zaz::cli
