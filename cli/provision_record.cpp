#include "cli/provision_record.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>

#include "cli/provision_view.h"
#include "core/files/record_log.h"
#include "core/files/utf8_path.h"
#include "core/link/link.h"
#include "core/platform/host_name.h"
#include "core/platform/user_folders.h"
#include "core/text/translate.h"

namespace zaz::cli {

namespace {

using Json = nlohmann::ordered_json;

std::string UtcNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &now);
#else
    gmtime_r(&now, &utc);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

Json Field(const Json& device, const char* key) {
    return device.contains(key) ? device[key] : Json(nullptr);
}

double Seconds(const Json& device) {
    std::int64_t ms = 0;
    for (const Json& step : device.value("steps", Json::array())) ms += step.value("ms", 0);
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
        all.push_back(FoundAdapter{entry.portId, detail.serialNumber, detail.location, true});
    }
    // A fresh list (no adapter is opened for it) in the same order: its
    // entries of a usable type that the search did not read.
    std::uint32_t listed = 0;
    if (unread && api.createDeviceInfoList(listed) == FtOk) {
        for (std::uint32_t index = 0; index < listed; ++index) {
            FtDeviceDetail detail;
            if (api.getDeviceInfoDetail(index, detail) != FtOk || !IsUsableType(detail.type)) {
                continue;
            }
            const bool read = std::any_of(usable.begin(), usable.end(), [&](const AdapterEntry& e) {
                return e.libraryIndex == index;
            });
            if (read || (more && index > lastRead)) continue;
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
        if (!adapter.serialNumber.empty() && same == 1) adapter.location.reset();
    }
    if (!ports) return all;
    std::vector<FoundAdapter> chosen;
    for (const std::uint32_t id : *ports) {
        const auto it = std::find_if(all.begin(), all.end(),
                                     [&](const FoundAdapter& a) { return a.portId == id; });
        chosen.push_back(it != all.end() ? *it : FoundAdapter{id, {}, std::nullopt, false});
    }
    return chosen;
}

std::string DefaultStationLog() {
    const std::string folder = UserStateFolder();
    if (folder.empty()) return "provision.jsonl";
    return PathToUtf8(PathFromUtf8(folder) / "zazodur" / "provision.jsonl");
}

bool CheckRecordLog(const std::string& path, std::string& error) {
    return zaz::CheckRecordLog(path, error);
}

Json StationRecord(const RunFiles& files, const Json& device) {
    Json record;
    record["time"] = UtcNow();
    record["host"] = HostName();
    record["program_version"] = ZAZODUR_VERSION_TEXT;
    record["port_id"] = Field(device, "port_id");
    record["serial"] = Field(device, "serial");
    record["device_id"] = Field(device, "device_id");
    record["firmware_before"] = Field(device, "firmware_before");
    record["firmware_after"] = Field(device, "firmware_after");
    record["firmware_file"] = files.firmwareFile.empty() ? Json(nullptr) : Json(files.firmwareFile);
    record["firmware_sha256"] = files.imageSha256.empty() ? Json(nullptr) : Json(files.imageSha256);
    record["settings_file"] = files.settingsFile.empty() ? Json(nullptr) : Json(files.settingsFile);
    record["settings_sent"] = Field(device, "settings_sent");
    record["settings_verified"] = Field(device, "settings_verified");
    record["confirmed_blocks"] = Field(device, "confirmed_blocks");
    record["firmware_state"] = Field(device, "firmware_state");
    record["references_before"] = Field(device, "references_before");
    record["references_after"] = Field(device, "references_after");
    record["tester"] = Field(device, "tester");
    record["counters"] = Field(device, "counters");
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
    return Tr("fehlgeschlagen");
}

std::string StateText(const std::string& state) {
    if (state == "operating") return Tr("Betriebsmodus");
    if (state == "service") return Tr("Servicemodus");
    if (state == "bootloader") return Tr("Updatemodus");
    if (state == "untouched") return Tr("unberührt");
    return Tr("unbekannt");
}

SummaryRow SummaryRowOf(const Json& device) {
    SummaryRow row;
    row.portId = device.value("port_id", 0u);
    row.deviceId = device.contains("device_id") ? std::to_string(device["device_id"].get<int>())
                                                : std::string("-");
    const std::string before = device.value("firmware_before", "");
    const std::string after = device.value("firmware_after", "");
    row.firmware = before.empty() ? "-" : before == after ? before : before + " -> " + after;
    if (!device.contains("settings_verified")) {
        row.settings = "-";
    } else {
        row.settings = device["settings_verified"].get<bool>() ? Tr("geprüft") : Tr("abweichend");
    }
    row.references = "-";
    const Json steps = device.value("steps", Json::array());
    const bool calibrated = std::any_of(steps.begin(), steps.end(), [](const Json& s) {
        return s.value("step", "") == "calibrate" && s.value("outcome", "") == "ok";
    });
    if (calibrated && device.contains("references_after")) {
        row.references.clear();
        for (const Json& r : device["references_after"]) {
            if (!row.references.empty()) row.references += '/';
            row.references += r.is_null() ? std::string("?") : std::to_string(r.get<int>());
        }
    }
    row.outcome = OutcomeText(device.value("outcome", "failed"));
    row.state = StateText(device.value("state", "unknown"));
    row.seconds = Seconds(device);
    return row;
}

std::string SummaryJson(std::size_t adapters, int succeeded, double wallSeconds,
                        const std::string& logFile, int exitStatus) {
    Json summary{{"adapters", adapters}};
    summary["succeeded"] = succeeded;
    summary["failed"] = static_cast<int>(adapters) - succeeded;
    summary["wall_seconds"] = wallSeconds;
    summary["log"] = logFile;
    summary["exit_status"] = exitStatus;
    return summary.dump();
}

}  // namespace zaz::cli
