#include "cli/provision_child.h"

#include <nlohmann/json.hpp>

#include <csignal>
#include <iterator>
#include <sstream>

#include "backends/backend_select.h"
#include "cli/cli_device.h"
#include "cli/cli_session.h"
#include "cli/cli_signals.h"
#include "cli/exit_codes.h"
#include "cli/firmware_file.h"
#include "cli/json_report.h"
#include "cli/provision_plan.h"
#include "cli/provision_record.h"
#include "cli/settings_steps.h"
#include "core/files/record_log.h"
#include "core/link/one_adapter.h"
#include "core/service/version_info.h"
#include "core/text/translate.h"
#include "core/update/block_transfer.h"
#include "core/update/firmware_update.h"
#include "core/update/sha256.h"

namespace zaz::cli {

namespace {

using Json = nlohmann::ordered_json;

// One JSON object per line, flushed, so the parent sees each event as it
// happens and never half of one.
// When the parent is gone (its end of the pipe closed), the next write
// fails: the child then stops at its next safe point, as on SIGTERM, and
// journals where it left its device.
class EventLine {
public:
    explicit EventLine(std::ostream& out) : out_(out) {}
    void emit(const Json& event) {
        out_ << event.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n' << std::flush;
        if (!out_ && !parentGone_) {
            parentGone_ = true;
            NoteStopSignal(SIGTERM);
        }
    }
    bool parentGone() const { return parentGone_; }

private:
    std::ostream& out_;
    bool parentGone_ = false;
};

// The log of the single commands, as events; kept for the final document.
class EventLog final : public Log {
public:
    explicit EventLog(EventLine& events) : events_(events) {}
    void addLine(const std::string& line) override { add(line, false); }
    void addError(const std::string& line) override { add(line, true); }
    void clear() override {}
    Json lines = Json::array();

private:
    void add(const std::string& line, bool error) {
        Json event{{"event", "log"}, {"text", line}};
        if (error) event["error"] = true;
        events_.emit(event);
        lines.push_back(error ? "! " + line : line);
    }
    EventLine& events_;
};

class BlockEvents final : public TransferObserver {
public:
    explicit BlockEvents(EventLine& events) : events_(events) {}
    void progressStarted(int blockCount) override { blocks_ = blockCount; }
    void blockStarting(int index, BlockColour) override {
        events_.emit(Json{{"event", "block"}, {"index", index + 1}, {"blocks", blocks_}});
    }
    bool stopRequested(int confirmedBlocks) override {
        confirmed = confirmedBlocks;
        return StopRequested();
    }
    int confirmed = 0;

private:
    EventLine& events_;
    int blocks_ = 0;
};

const char* OutcomeOf(int status) {
    switch (status) {
        case kExitOk:
            return "ok";
        case kExitFile:
            return "file-error";
        case kExitNoAdapter:
            return "no-adapter";
        default:
            return status >= 128 ? "stopped" : "failed";
    }
}

// The run of one adapter: its steps in order, each timed on the command
// line's clock, stopping at the first that fails.
class ChildRun {
public:
    ChildRun(CliSession& session, EventLine& events, EventLog& log, const ChildPlan& child)
        : s_(session),
          events_(events),
          log_(log),
          plan_(child.plan),
          target_(child.target),
          settings_(child.settings) {}

    int run();
    Json document(int status, const std::string& reportText);

private:
    // `always`: runs after a stop signal too (the restart).
    template <typename Step>
    int step(const char* name, Step&& body, bool always = false);
    void skip(const char* name);
    int confirmAdapter();
    int connect();
    int update();
    int sendAndVerify();
    int calibrate();
    int info();
    void noteDevice(const ReadResult& read);

    CliSession& s_;
    EventLine& events_;
    EventLog& log_;
    const ProvisionPlan& plan_;
    const ProvisionChildTarget& target_;
    const std::optional<CheckedSettings>& settings_;
    ReadResult read_;
    Json steps_ = Json::array();
    Json device_ = Json::object();
    std::string state_ = "untouched";
    UpdateImage image_;
};

template <typename Step>
int ChildRun::step(const char* name, Step&& body, bool always) {
    events_.emit(Json{{"event", "step"}, {"step", name}, {"state", "started"}});
    const std::int64_t start = s_.clock.nowMs();
    int status = StopRequested() && !always ? StopExitStatus() : body();
    // A stop noted before the work was complete stops the step, also one
    // that the stop made fail (a calibration cut short); one noted after the
    // work (during the closing restart) leaves the step's outcome as it is.
    const bool stopped = StopRequested() && !WorkComplete() && status < 128;
    if (stopped && (status == kExitOk || !always)) status = StopExitStatus();
    const Json done{
        {"step", name}, {"outcome", OutcomeOf(status)}, {"ms", s_.clock.nowMs() - start}};
    steps_.push_back(done);
    Json event{{"event", "step"}, {"state", "finished"}};
    event.update(done);
    events_.emit(event);
    return status;
}

void ChildRun::skip(const char* name) {
    const Json done{{"step", name}, {"outcome", "skipped"}, {"ms", 0}};
    steps_.push_back(done);
    Json event{{"event", "step"}, {"state", "finished"}};
    event.update(done);
    events_.emit(event);
}

// The parent listed this adapter by its port-ID; the one found by serial
// number or location must still carry it.
int ChildRun::confirmAdapter() {
    const std::vector<AdapterEntry> found = ListAdapters(s_.api, 1);
    if (found.empty()) {
        s_.fail(
            Tr("Der Adapter mit der port-ID %lu ist nicht mehr da oder lässt sich nicht "
               "öffnen.",
               target_.portId));
        return kExitNoAdapter;
    }
    if (found.front().portId != target_.portId) {
        s_.fail(Tr("Der Adapter %s meldet die port-ID %lu statt %lu.", target_.serialNumber,
                   found.front().portId, target_.portId));
        return kExitNoAdapter;
    }
    return kExitOk;
}

void ChildRun::noteDevice(const ReadResult& read) {
    device_["device_id"] = read.block.identity.deviceId;
    device_["firmware_after"] = VersionText(read.block.identity.firmwareVersion);
    device_["references_after"] = read.block.references;
    device_["counter"] = read.block.counter;
}

int ChildRun::connect() {
    // From the first pin change on, the device is no longer as it was.
    state_ = "unknown";
    int status = ConnectCliDevice(s_, &read_);
    if (status != kExitOk) return status;
    state_ = "service";
    device_["firmware_before"] = VersionText(read_.block.identity.firmwareVersion);
    device_["references_before"] = read_.block.references;
    noteDevice(read_);
    LinkContext link{s_.api, s_.clock};
    ReplyBuffer buffer{};
    const VersionResult version = CheckVersion(link, s_.link, buffer, s_.log);
    return version.outcome == VersionOutcome::Compatible ? kExitOk : kExitDevice;
}

int ChildRun::update() {
    LinkContext link{s_.api, s_.clock};
    AnnounceUpdateMode(s_.log);
    ReplyBuffer buffer{};
    BlockEvents blocks(events_);
    if (!SwitchToUpdateMode(link, s_.link, buffer.data(), s_.log, blocks, false)) {
        return kExitDevice;
    }
    CloseCliLink(s_);
    state_ = "bootloader";
    ReportInUpdateMode(s_.log);
    const FtHandle handle = OpenAdapter(s_.api, target_.portId, kLinkBaud);
    if (handle == 0) {
        s_.fail(AdapterNotOpenedLine(target_.portId));
        s_.fail(StillInUpdateModeLine());
        return kExitNoAdapter;
    }
    BootloaderLink boot{link, handle, s_.log};
    const TransferOutcome outcome = ProgramBlocks(boot, image_, blocks);
    CloseAdapter(link, handle);
    if (s_.report) s_.report->transfer(outcome);
    // The observer sees the count before each block; after the last one the
    // end frame (or its lost answer) stands for them all.
    const int blockCount = BlockCount(image_.application());
    const int confirmed = TransferSucceeded(outcome) || outcome == TransferOutcome::EndFrameLost
                              ? blockCount
                              : blocks.confirmed;
    device_["confirmed_blocks"] = confirmed;
    if (!TransferSucceeded(outcome)) {
        if (outcome == TransferOutcome::Stopped) {
            s_.fail(Tr("Update abgebrochen durch %s.", StopSignalName()));
        }
        ReportUnfinishedUpdate(s_.log, outcome, confirmed, blockCount);
        if (NothingTransferred(outcome)) {
            // No block went out: the firmware is as it was, and the closing
            // restart brings the device back, whatever mode it is in.
            device_["firmware_state"] = "unchanged";
            state_ = "unknown";
            s_.link = ReopenLink(link, target_.portId);
            return kExitDevice;
        }
        if (!StillInBootloader(outcome)) state_ = "unknown";
        return outcome == TransferOutcome::Stopped ? StopExitStatus() : kExitDevice;
    }
    state_ = "operating";
    // The device restarted from its new image: connect and identify again.
    s_.link = ReopenLink(link, target_.portId);
    if (const int status = ConnectCliDevice(s_, &read_); status != kExitOk) return status;
    state_ = "service";
    noteDevice(read_);
    const std::string reported = VersionText(read_.block.identity.firmwareVersion);
    if (!plan_.firmwareVersion.empty() && reported != plan_.firmwareVersion) {
        s_.fail(Tr("Das Gerät meldet nach dem Update die Firmware %s statt %s.", reported,
                   plan_.firmwareVersion));
        return kExitDevice;
    }
    return kExitOk;
}

int ChildRun::sendAndVerify() {
    // The settings as the parent read and checked them once for the run.
    SettingsFileData file = settings_->data;
    SettingsFileNumbers numbers = settings_->numbers;
    // The keys the file does not name keep the device's own values.
    MergeCliSettingsOverDevice(s_, file, numbers, read_.block, true);
    int status = step("send", [&] { return SendCliRecord(s_, file, numbers, read_.block); });
    if (status != kExitOk) return status;
    return step("verify", [&] {
        ReplyBuffer buffer{};
        const ReadResult fresh = ReadCliSettings(s_, buffer);
        if (!fresh.ok) return static_cast<int>(kExitDevice);
        read_ = fresh;
        const int verified = VerifyCliRecord(s_, file, fresh.block);
        device_["settings_verified"] = verified == kExitOk;
        return verified;
    });
}

int ChildRun::calibrate() {
    if (read_.block.sensitivityDevice()) {
        s_.fail(
            Tr("Das Gerät ist ein Empfindlichkeitsgerät ohne Messwerte: es wird nicht "
               "kalibriert."));
        return kExitDevice;
    }
    LinkContext link{s_.api, s_.clock};
    ReplyBuffer buffer{};
    CalibrationHooks hooks;
    hooks.readSettings = [&]() -> std::optional<int> {
        const ReadResult read = ReadCliSettings(s_, buffer);
        if (!read.ok) return std::nullopt;
        return read.block.settings[SettingsRecord::kReaction];
    };
    hooks.ensureLink = [&] { return s_.link; };
    hooks.today = [&] { return plan_.calibrationDate; };
    hooks.stopRequested = [] { return StopRequested(); };
    const CalibrationResult result = Calibrate(link, buffer, s_.log, hooks, plan_.mark);
    if (s_.report) s_.report->calibration(result);
    Json references = Json::array();
    for (const auto& reference : result.references) {
        references.push_back(reference ? Json(*reference) : Json(nullptr));
    }
    device_["references_after"] = references;
    if (result.end == CalibrationEnd::NoLink) return kExitNoAdapter;
    return CalibrationSucceeded(result) ? kExitOk : kExitDevice;
}

int ChildRun::info() {
    LinkContext link{s_.api, s_.clock};
    ReplyBuffer buffer{};
    const DeviceInfo info =
        ReadDeviceInfo(link, s_.link, buffer, s_.log, [] { return StopRequested(); });
    if (s_.report) s_.report->history(info);
    Json counters{{"counter", read_.block.counter}};
    counters["calibrations"] = info.calibrations ? Json(*info.calibrations) : Json(nullptr);
    counters["updates"] = info.updates ? Json(*info.updates) : Json(nullptr);
    device_["counters"] = counters;
    if (info.calibrated) {
        device_["tester"] = std::string(info.tester.begin(), info.tester.end());
    }
    return info.failedReads > 0 ? kExitDevice : kExitOk;
}

int ChildRun::run() {
    ArmStopSignals();
    int status = step("adapter", [&] { return confirmAdapter(); });
    if (status == kExitOk && !plan_.firmwareFile.empty()) {
        if (LoadFirmwareFile(s_, plan_.firmwareFile, image_) != kExitOk) {
            status = kExitFile;
        } else {
            const std::vector<std::uint8_t> payload = BlockPayload(image_.application());
            if (Sha256Hex(payload.data(), payload.size()) != target_.imageSha256) {
                s_.fail(Tr("Die Firmware-Datei %s hat sich während des Laufs geändert.",
                           plan_.firmwareFile));
                status = kExitFile;
            }
        }
    }
    if (status == kExitOk) status = step("connect", [&] { return connect(); });
    if (status == kExitOk && !plan_.firmwareFile.empty()) {
        const bool current =
            !plan_.firmwareVersion.empty() &&
            VersionText(read_.block.identity.firmwareVersion) == plan_.firmwareVersion;
        if (current) {
            s_.log.addLine(
                Tr("Das Gerät hat die Firmware %s schon: kein Update.", plan_.firmwareVersion));
            skip("update");
        } else {
            status = step("update", [&] { return update(); });
        }
    }
    if (status == kExitOk && !plan_.settingsFile.empty()) status = sendAndVerify();
    if (status == kExitOk && plan_.calibrate)
        status = step("calibrate", [&] { return calibrate(); });
    if (status == kExitOk) status = step("info", [&] { return info(); });
    // The last planned step has ended: a stop from here on (during the
    // closing restart) comes after the work.
    NoteWorkComplete();
    // The end of every connected run, failed or not, as the single commands
    // end: the restart into the operating mode unless --stay.
    if (s_.link != 0) {
        const char* name = s_.options.stay ? "stay" : "restart";
        // The step's own outcome; the adapter's stays its first failure. A
        // stopped run restarts the device too.
        bool restarted = false;
        const int restart = step(
            name, [&] { return FinishCliDevice(s_, kExitOk, &restarted); }, true);
        if (restarted) state_ = "operating";
        if (restart != kExitOk && restart < 128) state_ = "unknown";
        if (status == kExitOk || restart >= 128) status = restart;
    }
    return status;
}

Json ChildRun::document(int status, const std::string& reportText) {
    Json doc{{"port_id", target_.portId}, {"serial", target_.serialNumber}};
    for (const auto& [key, value] : device_.items()) doc[key] = value;
    Json details = Json::parse(reportText, nullptr, false);
    if (details.is_object() && details.contains("sent")) doc["settings_sent"] = details["sent"];
    if (details.is_object() && details.contains("transfer")) doc["transfer"] = details["transfer"];
    doc["steps"] = steps_;
    doc["state"] = state_;
    doc["outcome"] = OutcomeOf(status);
    doc["exit_status"] = status;
    doc["log"] = log_.lines;
    return doc;
}

}  // namespace

namespace {

// The child's options, from its plan: the parent asked the questions.
CliOptions ChildOptions(const ChildPlan& child) {
    CliOptions options;
    options.backend.simulate = child.simulate;
    options.backend.benchFile = child.benchFile;
    options.backend.traceFile = child.traceFile;
    options.backend.runFiles = child.runFiles;
    options.realtime = child.realtime;
    options.stay = child.stay;
    options.port = child.target.portId;
    options.yes = true;
    return options;
}

// Writes the bench back, as the single commands do: a stop signal ends a
// wait for the bench's lock (the cells are then not kept).
int FinishChildBackend(Backend& backend, EventLog& log, int status) {
    std::string warning;
    std::string error;
    int stoppedBy = 0;
    backend.benchLockWait.stopSignal = NewStopSignalCheck();
    if (!FinishBackend(backend, warning, error, &stoppedBy)) {
        log.addError(error);
        if (stoppedBy != 0) {
            status = 128 + stoppedBy;
        } else if (status == kExitOk) {
            status = kExitFile;
        }
    }
    if (!warning.empty()) log.addError(warning);
    return status;
}

// The run's files and names, for this child's own records.
RunFiles ChildRunFiles(const ChildPlan& child) {
    RunFiles files;
    files.firmwareFile = child.plan.firmwareFile;
    files.imageSha256 = child.target.imageSha256;
    files.settingsFile = child.plan.settingsFile;
    files.settingsSha256 = child.journal.settingsSha256;
    files.logFile = child.journal.logFile;
    files.batchId = child.journal.batchId;
    files.station = child.journal.station;
    files.operatorName = child.journal.operatorName;
    return files;
}

// Appends a record to the station log. A start record the log does not take
// goes to the parent, which tries again and, failing that, keeps it whole on
// its standard error; an end record the parent makes again from the final
// document.
bool Journal(const RunFiles& files, const Json& record, EventLine& events, EventLog& log,
             bool handOver) {
    std::string error;
    if (AppendRecord(files.logFile, record.dump(-1, ' ', false, Json::error_handler_t::replace),
                     error)) {
        return true;
    }
    log.addError(error);
    if (handOver) events.emit(Json{{"event", "journal"}, {"record", record}});
    return false;
}

// The document of a child that ends before it touches its device.
Json UntouchedDocument(const ChildPlan& child, int status, const EventLog& log) {
    return Json{{"port_id", child.target.portId},
                {"serial", child.target.serialNumber},
                {"steps", Json::array()},
                {"state", "untouched"},
                {"outcome", OutcomeOf(status)},
                {"exit_status", status},
                {"log", log.lines}};
}

}  // namespace

int RunProvisionChild(std::istream& in, std::ostream& out, const std::string& programDir,
                      const CliTestHooks& hooks) {
    SignalScope signals;
    EventLine events(out);
    EventLog log(events);
    ChildPlan child;
    std::string error;
    const std::string input{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!ParseChildPlanDocument(input, child, error)) {
        log.addError(error);
        events.emit(
            Json{{"event", "result"}, {"device", UntouchedDocument(child, kExitDevice, log)}});
        return kExitDevice;
    }
    if (!child.language.empty()) UseLanguage(programDir, child.language);
    // Journaled before the adapter's first action: a start without an end
    // is a run that was interrupted.
    const RunFiles files = ChildRunFiles(child);
    const std::string started = UtcNow();
    Journal(files,
            StartRecord(files, child.journal.runId, started, child.target.portId,
                        child.target.serialNumber),
            events, log, true);
    CliOptions options = ChildOptions(child);
    VirtualClock virtualClock;
    SystemClock systemClock;
    const bool virtualTime = options.backend.simulate && !options.realtime;
    Clock& clock = virtualTime ? static_cast<Clock&>(virtualClock) : systemClock;
    Backend backend = MakeBackend(options.backend, clock);
    int status = kExitOk;
    Json device;
    std::ostringstream reportText;
    std::ostringstream discarded;
    {
        JsonReport report(reportText, "provision");
        if (!backend.api) {
            log.addError(backend.error);
            status = backend.badFile ? kExitFile : kExitNoAdapter;
            device = UntouchedDocument(child, status, log);
        } else {
            std::unique_ptr<FtdiApi> wrapped =
                hooks.wrapApi ? hooks.wrapApi(*backend.api) : nullptr;
            OneAdapterFtdi one(wrapped ? *wrapped : *backend.api,
                               AdapterAddress{child.target.serialNumber, child.target.location});
            CliSession session{one, clock, log, discarded, options};
            session.data = &discarded;
            session.report = &report;
            ChildRun run(session, events, log, child);
            status = run.run();
            CloseCliLink(session);
            report.print(status);
            status = FinishChildBackend(backend, log, status);
            device = run.document(status, reportText.str());
        }
    }
    if (events.parentGone()) {
        log.addError(
            Tr("Der Elternprozess ist nicht mehr da: der Lauf endete am nächsten "
               "sicheren Punkt."));
    }
    device["run_id"] = child.journal.runId;
    device["started"] = started;
    device["log"] = log.lines;
    // The child holds the truth of its run: it writes its own end record.
    device["journaled"] = Journal(files, StationRecord(files, device), events, log, false);
    events.emit(Json{{"event", "result"}, {"device", device}});
    return status;
}

}  // namespace zaz::cli
