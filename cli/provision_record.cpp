/*
 * Turns what the parent finds and what each child reports into provision's records: FindAdapters
 * lists the adapters to run, StartRecord and StationRecord frame one adapter run as the two JSON
 * lines of the station log, and SummaryRowOf and SummaryJson give the words of the summary. Device
 * documents come from a child process, so each reader here checks a field's type and treats a
 * mismatch as missing. Records use ordered_json, so their keys appear in the order they are set.
 */
#include "cli/provision_record.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>

#include "cli/provision_view.h"
#include "core/files/record_log.h"
#include "core/platform/utf8_path.h"
#include "core/link/link.h"
#include "core/platform/host_name.h"
#include "core/platform/user_folders.h"
#include "core/text/translate.h"

namespace zaz::cli {

namespace {

using Json = nlohmann::ordered_json;

}  // namespace

std::string UtcNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &now);
#else
    gmtime_r(&now, &utc);
#endif
    char text[32];
    // The stamp takes 20 characters and its terminator, well inside the 32 bytes.
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

namespace {

Json Field(const Json& device, const char* key) {
    // A missing key and a stored null both come out as null.
    return device.contains(key) ? device[key] : Json(nullptr);
}

double Seconds(const Json& device) {
    std::int64_t ms = 0;
    const auto steps = device.find("steps");
    // A document without a steps array took no measured time: 0 seconds.
    if (steps == device.end() || !steps->is_array()) return 0;
    for (const Json& step : *steps) {
        const auto time = step.find("ms");  // end() for a step that is no object
        // Only integer millisecond counts add up: steps of 1200 and 350 ms give 1.55, and a step
        // with another type adds nothing.
        if (time != step.end() && time->is_number_integer()) ms += time->get<std::int64_t>();
    }
    return static_cast<double>(ms) / 1000.0;
}

}  // namespace

std::vector<FoundAdapter> FindAdapters(FtdiApi& api,
                                       const std::optional<std::vector<std::uint32_t>>& ports,
                                       std::vector<std::string>* unread, bool* moreThanLimit) {
    std::vector<FoundAdapter> all;
    bool more = false;
    const std::vector<AdapterEntry> usable = ListAdapters(api, kSearchMaxAdapters, &more);
    if (moreThanLimit) *moreThanLimit = more;
    // With the search full, the entries after its last one were not read
    // because of the limit, not because they are in use.
    const std::uint32_t lastRead = usable.empty() ? 0 : usable.back().libraryIndex;
    for (const AdapterEntry& entry : usable) {
        FtDeviceDetail detail;
        api.getDeviceInfoDetail(entry.libraryIndex, detail);
        // Every adapter the search returned counts as found.
        all.push_back(FoundAdapter{entry.portId, detail.serialNumber, detail.location, true});
    }
    // A fresh list (no adapter is opened for it) in the same order: its
    // entries of a usable type that the search did not read.
    std::uint32_t listed = 0;
    // Skipped entirely when no unread list is asked for or the fresh list cannot be built.
    if (unread && api.createDeviceInfoList(listed) == FtOk) {
        for (std::uint32_t index = 0; index < listed; ++index) {
            FtDeviceDetail detail;
            if (api.getDeviceInfoDetail(index, detail) != FtOk || !IsUsableType(detail.type)) {
                continue;
            }
            const bool read = std::any_of(usable.begin(), usable.end(), [&](const AdapterEntry& e) {
                return e.libraryIndex == index;
            });
            // For example with entries at library indices 0, 1 and 3 and the search full, lastRead
            // is 3: an unread index 2 is reported, an index 5 is not.
            if (read || (more && index > lastRead)) continue;
            // An adapter without a serial number is named by its USB location.
            unread->push_back(detail.serialNumber.empty() ? Tr("am USB-Ort %lu", detail.location)
                                                          : detail.serialNumber);
        }
    }
    // A unique serial number names an adapter wherever it is plugged; the
    // location is kept only where serial numbers are missing or repeat.
    for (FoundAdapter& adapter : all) {
        const auto same = std::count_if(all.begin(), all.end(), [&](const FoundAdapter& other) {
            return other.serialNumber == adapter.serialNumber;
        });
        // For example serials "A", "A" and "B": both "A" keep their locations and "B" drops its
        // location; an empty serial always keeps its location.
        if (!adapter.serialNumber.empty() && same == 1) adapter.location.reset();
    }
    if (!ports) return all;
    std::vector<FoundAdapter> chosen;
    for (const std::uint32_t id : *ports) {
        const auto it = std::find_if(all.begin(), all.end(),
                                     [&](const FoundAdapter& a) { return a.portId == id; });
        // Results follow the order of ports, a repeated ID gives a repeated entry, and an unknown
        // ID gets found false with no serial or location.
        chosen.push_back(it != all.end() ? *it : FoundAdapter{id, {}, std::nullopt, false});
    }
    return chosen;
}

std::string DefaultStationLog() {
    const std::string folder = UserStateFolder();
    // Without a state folder the log is a relative path, resolved against the working directory.
    if (folder.empty()) return "provision.jsonl";
    return PathToUtf8(PathFromUtf8(folder) / "zazodur" / "provision.jsonl");
}

bool CheckRecordLog(const std::string& path, std::string& error) {
    return zaz::CheckRecordLog(path, error);
}

namespace {

Json OrNull(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

// The fields that start and end records share.
void RunFields(Json& record, const RunFiles& files, const Json& runId, const Json& started) {
    // runId arrives as JSON because start records build it from a string and end records copy it
    // from the device as it is.
    record["run_id"] = runId;
    record["batch_id"] = OrNull(files.batchId);
    record["started"] = started;
    record["station"] = OrNull(files.station);
    record["operator"] = OrNull(files.operatorName);
    record["host"] = HostName();
    record["program_version"] = ZAZODUR_VERSION_TEXT;
}

}  // namespace

Json StartRecord(const RunFiles& files, const std::string& runId, const std::string& started,
                 std::uint32_t portId, const std::string& serial) {
    // event is set first so it leads the line; the shared run fields follow in RunFields' order.
    Json record{{"event", "started"}};
    RunFields(record, files, OrNull(runId), started);
    record["port_id"] = portId;
    record["serial"] = OrNull(serial);
    record["firmware_file"] = OrNull(files.firmwareFile);
    record["firmware_sha256"] = OrNull(files.imageSha256);
    record["settings_file"] = OrNull(files.settingsFile);
    record["settings_sha256"] = OrNull(files.settingsSha256);
    return record;
}

Json StationRecord(const RunFiles& files, const Json& device) {
    Json record{{"event", "ended"}};
    // The end record has its own time; started comes from the child's document unchanged.
    record["time"] = UtcNow();
    RunFields(record, files, Field(device, "run_id"), Field(device, "started"));
    record["port_id"] = Field(device, "port_id");
    record["serial"] = Field(device, "serial");
    record["device_id"] = Field(device, "device_id");
    record["firmware_before"] = Field(device, "firmware_before");
    record["firmware_after"] = Field(device, "firmware_after");
    record["firmware_file"] = files.firmwareFile.empty() ? Json(nullptr) : Json(files.firmwareFile);
    record["firmware_sha256"] = files.imageSha256.empty() ? Json(nullptr) : Json(files.imageSha256);
    record["settings_file"] = files.settingsFile.empty() ? Json(nullptr) : Json(files.settingsFile);
    record["settings_sha256"] = OrNull(files.settingsSha256);
    record["settings_sent"] = Field(device, "settings_sent");
    record["settings_verified"] = Field(device, "settings_verified");
    record["confirmed_blocks"] = Field(device, "confirmed_blocks");
    record["firmware_state"] = Field(device, "firmware_state");
    record["references_before"] = Field(device, "references_before");
    record["references_after"] = Field(device, "references_after");
    record["tester"] = Field(device, "tester");
    record["counters"] = Field(device, "counters");
    // A missing steps field becomes an empty array, where the other missing fields become null.
    record["steps"] = device.value("steps", Json::array());
    record["state"] = Field(device, "state");
    record["outcome"] = Field(device, "outcome");
    record["exit_status"] = Field(device, "exit_status");
    return record;
}

bool AppendStationRecord(const RunFiles& files, const Json& device, std::string& error) {
    const std::string line =
        StationRecord(files, device).dump(-1, ' ', false, Json::error_handler_t::replace);
    return AppendRecord(files.logFile, line, error);
}

std::string OutcomeText(const std::string& outcome) {
    if (outcome == "ok") return Tr("in Ordnung");
    if (outcome == "stopped") return Tr("abgebrochen");
    if (outcome == "no-adapter") return Tr("Adapter fehlt");
    if (outcome == "file-error") return Tr("Dateifehler");
    if (outcome == "crashed") return Tr("Kindprozess abgestürzt");
    if (outcome == "not-found") return Tr("nicht gefunden");
    if (outcome == "not-started") return Tr("nicht begonnen");
    if (outcome == "skipped") return Tr("übersprungen");
    // Every other code, "failed" and an empty one among them, reads as failed.
    return Tr("fehlgeschlagen");
}

std::string StateText(const std::string& state) {
    if (state == "operating") return Tr("Betriebsmodus");
    if (state == "service") return Tr("Servicemodus");
    if (state == "bootloader") return Tr("Updatemodus");
    if (state == "untouched") return Tr("unberührt");
    // Any unlisted state reads as unknown.
    return Tr("unbekannt");
}

namespace {

// The device document comes from another process: a field of another type
// reads as missing.
std::string TextField(const Json& device, const char* key) {
    const auto it = device.find(key);
    return it != device.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The outcome code of the named step, empty when the run did not reach it.
std::string StepOutcome(const Json& steps, const char* name) {
    for (const Json& step : steps) {
        // The first step of that name decides; entries that are no object are passed over.
        if (step.is_object() && TextField(step, "step") == name) return TextField(step, "outcome");
    }
    return {};
}

std::string FailedText(const std::string& outcome) {
    return outcome == "stopped" ? Tr("abgebrochen") : Tr("fehlgeschlagen");
}

// "-" when nothing was sent: not asked, or an earlier step failed.
std::string SettingsText(const Json& device, const Json& steps) {
    // Checked in order: a failed send outranks everything, and a passed verify outranks the stored
    // settings_verified flag.
    const std::string send = StepOutcome(steps, "send");
    if (send.empty()) return "-";
    if (send != "ok") return FailedText(send);
    if (StepOutcome(steps, "verify") == "ok") return Tr("geprüft");
    const auto verified = device.find("settings_verified");
    if (verified != device.end() && verified->is_boolean() && !verified->get<bool>()) {
        return Tr("abweichend");
    }
    return Tr("ungeprüft");  // sent, but the read-back for the comparison failed or was stopped
}

// The references the calibration stored, "?" for one it did not; "-" when
// it did not run.
std::string ReferencesText(const Json& device, const Json& steps) {
    const std::string calibrate = StepOutcome(steps, "calibrate");
    if (calibrate.empty()) return "-";
    const auto after = device.find("references_after");
    if (after == device.end() || !after->is_array() || after->empty()) {
        // References missing after a passed calibration show as "?"; after a failed one, as the
        // failure.
        return calibrate == "ok" ? "?" : FailedText(calibrate);
    }
    std::string text;
    int stored = 0;
    // For example [120, null, 98] gives "120/?/98", with the null counted as not stored.
    for (const Json& r : *after) {
        if (!text.empty()) text += '/';
        if (r.is_number_integer()) {
            text += std::to_string(r.get<std::int64_t>());
            ++stored;
        } else {
            text += '?';
        }
    }
    if (calibrate == "ok") return text;
    // A calibration that ended before its first measurement leaves the
    // references the device had when it was connected.
    const bool untouched = static_cast<std::size_t>(stored) == after->size() &&
                           device.contains("references_before") &&
                           device["references_before"] == *after;
    return stored == 0 || untouched ? FailedText(calibrate) : text;
}

}  // namespace

SummaryRow SummaryRowOf(const Json& device) {
    SummaryRow row;
    const Json none = Json::object();
    // Anything but an object reads as an empty document, so every field takes its default.
    const Json& d = device.is_object() ? device : none;
    const auto port = d.find("port_id");
    // A port ID that is not an unsigned JSON number gives 0.
    row.portId = port != d.end() && port->is_number_unsigned() ? port->get<std::uint32_t>() : 0;
    const auto id = d.find("device_id");
    row.deviceId = id != d.end() && id->is_number_integer()
                       ? std::to_string(id->get<std::int64_t>())
                       : std::string("-");
    const std::string before = TextField(d, "firmware_before");
    const std::string after = TextField(d, "firmware_after");
    // Examples: no firmware_before gives "-", equal versions give the version once, and "1.2" with
    // "1.3" gives "1.2 -> 1.3".
    row.firmware = before.empty() ? "-" : before == after ? before : before + " -> " + after;
    const auto stepsField = d.find("steps");
    const Json steps =
        stepsField != d.end() && stepsField->is_array() ? *stepsField : Json::array();
    row.settings = SettingsText(d, steps);
    row.references = ReferencesText(d, steps);
    const std::string outcome = TextField(d, "outcome");
    // A missing outcome counts as failed, a missing state as unknown.
    row.outcome = OutcomeText(outcome.empty() ? "failed" : outcome);
    const std::string state = TextField(d, "state");
    row.state = StateText(state.empty() ? "unknown" : state);
    row.seconds = Seconds(d);
    return row;
}

std::string SummaryJson(std::size_t adapters, int succeeded, double wallSeconds,
                        const std::string& logFile, int exitStatus) {
    Json summary{{"adapters", adapters}};
    summary["succeeded"] = succeeded;
    // Everything not succeeded counts as failed: 5 adapters with 3 successes give 2.
    summary["failed"] = static_cast<int>(adapters) - succeeded;
    summary["wall_seconds"] = wallSeconds;
    summary["log"] = logFile;
    summary["exit_status"] = exitStatus;
    // Compact text, with the keys in the order set.
    return summary.dump();
}

}  // namespace zaz::cli
