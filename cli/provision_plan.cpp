/*
 * Turns provision's command-line options into a ProvisionPlan, and carries a per-adapter ChildPlan
 * from parent to child as one JSON document. ParseProvisionPlan works on a copy of the arguments.
 * It removes --calibrate, reads the eleven valued options by their index in kOptionNames, and then
 * checks them in a fixed order: empty values, option combinations, calibration, ports and counts.
 * ChildPlanDocument and ParseChildPlanDocument are a matched pair. Every key the writer emits must
 * be read back by the reader, and any missing or mistyped key makes the whole parse fail.
 * TraceFileFor derives each adapter's trace name from the shared one.
 */
#include "cli/provision_plan.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "cli/cli_options.h"
#include "cli/service_args.h"
#include "core/platform/utf8_path.h"
#include "core/link/frames.h"
#include "core/text/translate.h"

namespace zaz::cli {

namespace {

using Json = nlohmann::ordered_json;

// --calibrate takes no value; ParseCommandOptions reads the others.
bool TakeFlag(CommandArgs& args, const std::string& flag) {
    // Only the first occurrence is erased, so a repeated --calibrate stays in args and reaches
    // ParseCommandOptions.
    const auto found = std::find(args.begin(), args.end(), flag);
    if (found == args.end()) return false;
    args.erase(found);
    return true;
}

// "1001,1002": every part a port-ID, none empty (",1001" and "1001," too).
bool ParsePorts(const std::string& text, ProvisionPlan& plan) {
    // "all" leaves plan.ports unset, which means every adapter found.
    if (text == "all") return true;
    // getline yields no empty field after a trailing comma, so "1001," would otherwise pass as
    // "1001".
    if (text.empty() || text.back() == ',') return false;
    std::vector<std::uint32_t> ids;
    std::istringstream parts(text);
    std::string part;
    while (std::getline(parts, part, ',')) {
        const std::optional<std::uint32_t> id = ParsePortId(part);
        if (!id) return false;
        // Duplicates are kept once, in first-seen order: "1002,1001,1002" gives {1002, 1001}.
        if (std::find(ids.begin(), ids.end(), *id) == ids.end()) ids.push_back(*id);
    }
    // plan.ports is written only once every part has parsed, so a rejected list leaves it
    // untouched.
    plan.ports = std::move(ids);
    return true;
}

bool ParseCalibration(const std::optional<std::string>& tester,
                      const std::optional<std::string>& date, ProvisionPlan& plan,
                      std::string& error) {
    // The defaults are an empty mark and today's local date, so calibrating without --tester or
    // --date succeeds. Only a given value that fails to parse turns one of them into nullopt.
    std::optional<TesterMark> mark = TesterMark{};
    std::optional<CalendarDate> day = LocalToday();
    if (tester) mark = ParseTesterMark(*tester);
    if (date) day = ParseDate(*date);
    if (mark && day) {
        plan.mark = *mark;
        plan.calibrationDate = *day;
        return true;
    }
    // One usage message covers a bad tester mark and a bad date alike.
    error =
        Tr("Aufruf: calibrate [--tester ABC] [--date YYYY-MM-DD] mit einem Datum von "
           "2000-01-01 bis 2254-12-31 und bis zu drei Zeichen");
    return false;
}

// A count of adapters (1 to kMaxProvisionJobs) given to `option`.
bool ParseCount(const std::string& text, const char* option, int& count, std::string& error) {
    // Zero is rejected here even though plan.jobs 0 means "all at once", so "--jobs 0" fails. That
    // meaning comes only from leaving --jobs out.
    const std::optional<int> number = ParseNumber(text, kMaxProvisionJobs);
    if (!number || *number < 1) {
        error =
            Tr("Ungültige Zahl für %s: %s (1 bis %d; provision arbeitet mit höchstens %d "
               "Adaptern).",
               option, text, kMaxProvisionJobs, kMaxProvisionJobs);
        return false;
    }
    count = *number;
    return true;
}

// The order is binding: ParseProvisionPlan reads the values by index (v[3] is --tester, v[8] is
// --log), and EmptyValue names the options by the same index.
constexpr const char* kOptionNames[] = {
    "--firmware", "--firmware-version", "--settings", "--tester", "--date",
    "--ports",    "--expect",           "--jobs",     "--log",    "--station",
    "--operator"};

// The options whose empty value would silently mean "not given".
bool EmptyValue(const std::vector<std::optional<std::string>>& values, std::string& error) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string name = kOptionNames[i];
        // Absent options are skipped, and --tester may be empty. Only the first option given with
        // an empty value is reported.
        if (name == "--tester" || !values[i] || !values[i]->empty()) continue;
        error = Tr("%s braucht einen Wert.", name);
        return true;
    }
    return false;
}

bool CheckCombination(const ProvisionPlan& plan, bool testerOrDate, std::string& error) {
    // At least one action is required; an empty file name counts as not given.
    if (plan.firmwareFile.empty() && plan.settingsFile.empty() && !plan.calibrate) {
        error = Tr("provision braucht --firmware, --settings oder --calibrate.");
        return false;
    }
    if (!plan.firmwareVersion.empty() && plan.firmwareFile.empty()) {
        error = Tr("--firmware-version gilt nur mit --firmware.");
        return false;
    }
    // The text must equal, exactly, one of the version strings VersionText produces for a device
    // code.
    if (!plan.firmwareVersion.empty() && !IsFirmwareVersionText(plan.firmwareVersion)) {
        error = Tr("Ungültige Firmware-Version: %s (die Geräte melden sie in der Form V4.3).",
                   plan.firmwareVersion);
        return false;
    }
    // testerOrDate is true whenever either option was given, even with an empty value.
    if (testerOrDate && !plan.calibrate) {
        error = Tr("--tester und --date gelten nur mit --calibrate.");
        return false;
    }
    return true;
}

// Writes the record as an array of byte numbers plus one {value, named, integer} entry per index,
// which is the shape SettingsFromJson reads back.
Json SettingsJson(const CheckedSettings& settings) {
    Json numbers = Json::array();
    for (std::size_t i = 0; i < SettingsRecord::kSize; ++i) {
        numbers.push_back(Json{{"value", settings.numbers.byIndex[i]},
                               {"named", settings.numbers.named[i]},
                               {"integer", settings.numbers.integer[i]}});
    }
    return Json{{"record", settings.data.record.bytes()},
                {"legend", settings.data.legend},
                {"numbers", numbers}};
}

CheckedSettings SettingsFromJson(const Json& json) {
    CheckedSettings settings;
    // Any at() or get() failure here throws, and ParseChildPlanDocument catches it as an
    // incomplete plan.
    const auto bytes = json.at("record").get<std::array<std::uint8_t, SettingsRecord::kSize>>();
    for (std::size_t i = 0; i < SettingsRecord::kSize; ++i) settings.data.record[i] = bytes[i];
    settings.data.legend = json.at("legend").get<std::string>();
    const Json& numbers = json.at("numbers");
    // const operator[] on a JSON array does no bounds check, so the length is checked before
    // numbers[i] is read.
    if (numbers.size() != SettingsRecord::kSize) throw std::out_of_range("numbers");
    for (std::size_t i = 0; i < SettingsRecord::kSize; ++i) {
        settings.numbers.byIndex[i] = numbers[i].at("value").get<std::int64_t>();
        settings.numbers.named[i] = numbers[i].at("named").get<bool>();
        settings.numbers.integer[i] = numbers[i].at("integer").get<bool>();
    }
    return settings;
}

}  // namespace

bool ParseProvisionPlan(const CommandArgs& given, ProvisionPlan& plan, std::string& error) {
    // Copied because TakeFlag erases from the list and the caller's list is const.
    CommandArgs args = given;
    // Removed first because it takes no value, unlike every name handed to ParseCommandOptions.
    plan.calibrate = TakeFlag(args, "--calibrate");
    std::vector<std::optional<std::string>> v;
    if (!ParseCommandOptions(args,
                             {kOptionNames[0], kOptionNames[1], kOptionNames[2], kOptionNames[3],
                              kOptionNames[4], kOptionNames[5], kOptionNames[6], kOptionNames[7],
                              kOptionNames[8], kOptionNames[9], kOptionNames[10]},
                             v)) {
        error = Tr("Aufruf: %s", std::string("provision [--firmware HEX] [--settings FILE] "
                                             "[--calibrate] ..."));
        return false;
    }
    // Runs before the combination check, so "--firmware ''" reports a missing value rather than a
    // missing action.
    if (EmptyValue(v, error)) return false;
    plan.firmwareFile = v[0].value_or("");
    plan.firmwareVersion = v[1].value_or("");
    plan.settingsFile = v[2].value_or("");
    if (!CheckCombination(plan, v[3] || v[4], error)) return false;
    // Without --calibrate, mark and calibrationDate keep whatever plan already held.
    if (plan.calibrate && !ParseCalibration(v[3], v[4], plan, error)) return false;
    if (v[5] && !ParsePorts(*v[5], plan)) {
        error = Tr("Ungültige Liste von port-IDs: %s", *v[5]);
        return false;
    }
    // expect stays nullopt unless the option was given.
    if (v[6]) {
        int expect = 0;
        if (!ParseCount(*v[6], "--expect", expect, error)) return false;
        plan.expect = expect;
    }
    // On failure ParseCount leaves plan.jobs unchanged and fills error.
    if (v[7] && !ParseCount(*v[7], "--jobs", plan.jobs, error)) return false;
    plan.logFile = v[8].value_or("");
    plan.station = v[9].value_or("");
    plan.operatorName = v[10].value_or("");
    return true;
}

// The date is written as [year, month, day]. Location and settings become JSON null when absent,
// and ParseChildPlanDocument reads each of these keys back.
std::string ChildPlanDocument(const ChildPlan& c) {
    const ProvisionPlan& p = c.plan;
    Json doc{{"firmware_file", p.firmwareFile},
             {"firmware_version", p.firmwareVersion},
             {"settings_file", p.settingsFile},
             {"calibrate", p.calibrate},
             {"mark", p.mark},
             {"date", {p.calibrationDate.year, p.calibrationDate.month, p.calibrationDate.day}},
             {"port_id", c.target.portId},
             {"serial", c.target.serialNumber},
             {"location", c.target.location ? Json(*c.target.location) : Json(nullptr)},
             {"image_sha256", c.target.imageSha256},
             {"log_file", c.journal.logFile},
             {"run_id", c.journal.runId},
             {"batch_id", c.journal.batchId},
             {"station", c.journal.station},
             {"operator", c.journal.operatorName},
             {"settings_sha256", c.journal.settingsSha256},
             {"settings", c.settings ? SettingsJson(*c.settings) : Json(nullptr)},
             {"language", c.language},
             {"simulate", c.simulate},
             {"bench_file", c.benchFile},
             {"trace_file", c.traceFile},
             {"run_files", c.runFiles},
             {"realtime", c.realtime},
             {"stay", c.stay}};
    // ASCII only: the pipe carries no byte a text-mode reader might take for its end.
    return doc.dump(-1, ' ', true, Json::error_handler_t::replace);
}

bool ParseChildPlanDocument(const std::string& text, ChildPlan& c, std::string& error) {
    // With exceptions off, bad syntax yields a discarded value, which is not an object and so
    // takes the same failure path as a missing key.
    const Json doc = Json::parse(text, nullptr, false);
    try {
        if (!doc.is_object()) throw std::invalid_argument("not an object");
        ProvisionPlan& p = c.plan;
        p.firmwareFile = doc.at("firmware_file").get<std::string>();
        p.firmwareVersion = doc.at("firmware_version").get<std::string>();
        p.settingsFile = doc.at("settings_file").get<std::string>();
        p.calibrate = doc.at("calibrate").get<bool>();
        p.mark = doc.at("mark").get<TesterMark>();
        const auto date = doc.at("date").get<std::array<int, 3>>();
        p.calibrationDate = CalendarDate{date[0], date[1], date[2]};
        c.target.portId = doc.at("port_id").get<std::uint32_t>();
        c.target.serialNumber = doc.at("serial").get<std::string>();
        // at() requires the key even when its value is null; location is assigned only when
        // non-null, otherwise c keeps its earlier value.
        if (!doc.at("location").is_null()) c.target.location = doc["location"].get<std::uint32_t>();
        c.target.imageSha256 = doc.at("image_sha256").get<std::string>();
        c.journal.logFile = doc.at("log_file").get<std::string>();
        c.journal.runId = doc.at("run_id").get<std::string>();
        c.journal.batchId = doc.at("batch_id").get<std::string>();
        c.journal.station = doc.at("station").get<std::string>();
        c.journal.operatorName = doc.at("operator").get<std::string>();
        c.journal.settingsSha256 = doc.at("settings_sha256").get<std::string>();
        // Settings follow the same rule: a null leaves c.settings as it was.
        if (!doc.at("settings").is_null()) c.settings = SettingsFromJson(doc["settings"]);
        c.language = doc.at("language").get<std::string>();
        c.simulate = doc.at("simulate").get<bool>();
        c.benchFile = doc.at("bench_file").get<std::string>();
        c.traceFile = doc.at("trace_file").get<std::string>();
        c.runFiles = doc.at("run_files").get<std::vector<std::string>>();
        c.realtime = doc.at("realtime").get<bool>();
        c.stay = doc.at("stay").get<bool>();
    } catch (const std::exception&) {
        error = Tr("Der Kindprozess bekam keinen vollständigen Plan.");
        return false;
    }
    return true;
}

// "run/trace.log" with port 1001 gives extension ".log", stem "run/trace", and the result
// "run/trace.1001.log". "trace" alone gives "trace.1001".
std::string TraceFileFor(const std::string& traceFile, std::uint32_t portId) {
    const std::filesystem::path path = PathFromUtf8(traceFile);
    const std::string extension = PathToUtf8(path.extension());
    // The stem is cut from the original string by the extension's length, so the directory part
    // stays exactly as typed.
    const std::string stem = traceFile.substr(0, traceFile.size() - extension.size());
    return stem + "." + std::to_string(portId) + extension;
}

bool IsFirmwareVersionText(const std::string& text) {
    // The counter is an int because a uint8_t counter could never exceed 0xFF, and the loop would
    // not end. Each of the 256 codes is tried.
    for (int code = 0; code <= 0xFF; ++code) {
        if (VersionText(static_cast<std::uint8_t>(code)) == text) return true;
    }
    return false;
}

}  // namespace zaz::cli
