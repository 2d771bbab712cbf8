#include "cli/provision_plan.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "cli/cli_options.h"
#include "cli/service_args.h"
#include "core/files/utf8_path.h"
#include "core/text/translate.h"

namespace zaz::cli {

namespace {

// --calibrate takes no value; ParseCommandOptions reads the others.
bool TakeFlag(CommandArgs& args, const std::string& flag) {
    const auto found = std::find(args.begin(), args.end(), flag);
    if (found == args.end()) return false;
    args.erase(found);
    return true;
}

bool ParsePorts(const std::string& text, ProvisionPlan& plan) {
    if (text == "all") return true;
    std::vector<std::uint32_t> ids;
    std::istringstream parts(text);
    std::string part;
    while (std::getline(parts, part, ',')) {
        const std::optional<std::uint32_t> id = ParsePortId(part);
        if (!id) return false;
        if (std::find(ids.begin(), ids.end(), *id) == ids.end()) ids.push_back(*id);
    }
    if (ids.empty()) return false;
    plan.ports = std::move(ids);
    return true;
}

bool ParseCalibration(ProvisionPlan& plan, std::string& error) {
    std::optional<TesterMark> mark = TesterMark{};
    std::optional<CalendarDate> date = LocalToday();
    if (plan.tester) mark = ParseTesterMark(*plan.tester);
    if (plan.date) date = ParseDate(*plan.date);
    if (mark && date) {
        plan.mark = *mark;
        plan.calibrationDate = *date;
        return true;
    }
    error =
        Tr("Aufruf: calibrate [--tester ABC] [--date YYYY-MM-DD] mit einem Datum von "
           "2000-01-01 bis 2254-12-31 und bis zu drei Zeichen");
    return false;
}

// A count of adapters (1 to kMaxProvisionJobs) given to `option`.
bool ParseCount(const std::string& text, const char* option, int& count, std::string& error) {
    const std::optional<int> number = ParseNumber(text, kMaxProvisionJobs);
    if (!number || *number < 1) {
        error = Tr("Ungültige Zahl für %s: %s", option, text);
        return false;
    }
    count = *number;
    return true;
}

}  // namespace

bool ParseProvisionPlan(const CommandArgs& given, ProvisionPlan& plan, std::string& error,
                        ProvisionChildTarget* child) {
    CommandArgs args = given;
    plan.calibrate = TakeFlag(args, "--calibrate");
    std::vector<std::optional<std::string>> v;
    const bool parsed =
        child ? ParseCommandOptions(
                    args,
                    {"--firmware", "--firmware-version", "--settings", "--tester", "--date",
                     "--port-id", "--serial", "--location", "--image-sha256"},
                    v)
              : ParseCommandOptions(args,
                                    {"--firmware", "--firmware-version", "--settings", "--tester",
                                     "--date", "--ports", "--expect", "--jobs", "--log"},
                                    v);
    if (!parsed) {
        error = Tr("Aufruf: %s", std::string("provision [--firmware HEX] [--settings FILE] "
                                             "[--calibrate] ..."));
        return false;
    }
    plan.firmwareFile = v[0].value_or("");
    plan.firmwareVersion = v[1].value_or("");
    plan.settingsFile = v[2].value_or("");
    plan.tester = v[3];
    plan.date = v[4];
    if (plan.firmwareFile.empty() && plan.settingsFile.empty() && !plan.calibrate) {
        error = Tr("provision braucht --firmware, --settings oder --calibrate.");
        return false;
    }
    if (!plan.firmwareVersion.empty() && plan.firmwareFile.empty()) {
        error = Tr("--firmware-version gilt nur mit --firmware.");
        return false;
    }
    if ((plan.tester || plan.date) && !plan.calibrate) {
        error = Tr("--tester und --date gelten nur mit --calibrate.");
        return false;
    }
    if (plan.calibrate && !ParseCalibration(plan, error)) return false;
    if (child) {
        const std::optional<std::uint32_t> id = ParsePortId(v[5].value_or(""));
        if (!id) {
            error = Tr("Ungültige port-ID: %s", v[5].value_or(""));
            return false;
        }
        child->portId = *id;
        child->serialNumber = v[6].value_or("");
        if (v[7]) child->location = ParsePortId(*v[7]);
        child->imageSha256 = v[8].value_or("");
        return true;
    }
    if (v[5] && !ParsePorts(*v[5], plan)) {
        error = Tr("Ungültige Liste von port-IDs: %s", *v[5]);
        return false;
    }
    if (v[6]) {
        int expect = 0;
        if (!ParseCount(*v[6], "--expect", expect, error)) return false;
        plan.expect = expect;
    }
    if (v[7] && !ParseCount(*v[7], "--jobs", plan.jobs, error)) return false;
    plan.logFile = v[8].value_or("");
    return true;
}

std::vector<std::string> PlanArguments(const ProvisionPlan& plan) {
    std::vector<std::string> args;
    const auto add = [&](const char* name, const std::string& value) {
        if (value.empty()) return;
        args.emplace_back(name);
        args.push_back(value);
    };
    add("--firmware", plan.firmwareFile);
    add("--firmware-version", plan.firmwareVersion);
    add("--settings", plan.settingsFile);
    if (plan.calibrate) args.emplace_back("--calibrate");
    add("--tester", plan.tester.value_or(""));
    add("--date", plan.date.value_or(""));
    return args;
}

std::string TraceFileFor(const std::string& traceFile, std::uint32_t portId) {
    const std::filesystem::path path = PathFromUtf8(traceFile);
    const std::string extension = PathToUtf8(path.extension());
    const std::string stem = traceFile.substr(0, traceFile.size() - extension.size());
    return stem + "." + std::to_string(portId) + extension;
}

}  // namespace zaz::cli
