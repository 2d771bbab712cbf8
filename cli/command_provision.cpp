// provision: every attached adapter brought to one firmware and one set of
// settings, checked, optionally calibrated, in parallel. The parent checks
// the files, asks once, lists the adapters once and starts one child per
// adapter (provision_child.cpp), at most --jobs at a time; it shows their
// progress, keeps one record per adapter in the station log and ends with a
// summary table.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <thread>

#include "backends/backend_select.h"
#include "backends/sim/bench_keep.h"
#include "cli/cli_device.h"
#include "cli/cli_signals.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/firmware_file.h"
#include "cli/json_report.h"
#include "cli/provision_child.h"
#include "cli/provision_plan.h"
#include "cli/provision_process.h"
#include "cli/provision_record.h"
#include "cli/provision_view.h"
#include "cli/settings_steps.h"
#include "cli/std_streams.h"
#include "core/link/adapter_search.h"
#include "core/files/record_log.h"
#include "core/platform/utf8_path.h"
#include "core/link/link.h"
#include "core/platform/host_name.h"
#include "core/platform/run_ids.h"
#include "core/service/calibration.h"
#include "core/settings/settings_exchange.h"
#include "core/text/translate.h"
#include "core/update/block_transfer.h"
#include "core/update/firmware_update.h"
#include "core/update/sha256.h"

namespace zaz::cli {

namespace {

using Json = nlohmann::ordered_json;
using WallClock = std::chrono::steady_clock;

// One adapter of the run: where to find it, its child, what it reported.
struct Slot {
    FoundAdapter adapter;
    AdapterView view;
    std::unique_ptr<ChildProcess> child;
    std::jthread reader;  // joins at the latest when the slot goes
    Json device;          // the child's final document; null until it arrives and once settled
    std::vector<std::string> errors;
    bool unreadable = false;  // a line of the child's that is no event of the expected form
    std::string runId;        // made here, for the child's records and the parent's
    std::string started;      // UTC, when its child started
    bool done = false;
    // Once the adapter is done: its record is in the log, and only what the
    // end of the run needs is kept.
    SummaryRow row;
    std::string outcome;
    int exitStatus = kExitDevice;
    std::string document;  // the device document for --json
};

// Where the adapters' records go as each one ends, so that a run cut short
// keeps those of the adapters already done.
struct StationLog {
    StationLog(const RunFiles& runFiles, bool json) : files(runFiles), keepDocuments(json) {}
    const RunFiles& files;
    bool keepDocuments;  // --json
    bool failed = false;
    std::string error;                   // the first failed write
    std::vector<std::string> unwritten;  // records the log did not take, kept for stderr

    // Appends one record; one the log does not take is kept whole.
    void append(const Json& record) {
        const std::string line = record.dump(-1, ' ', false, Json::error_handler_t::replace);
        std::string reason;
        if (AppendRecord(files.logFile, line, reason)) return;
        if (!failed) error = reason;
        failed = true;
        unwritten.push_back(line);
    }
};

// Appends the adapter's record and keeps the little the summary needs,
// then lets its document go.
void Settle(Slot& slot, StationLog& log) {
    // The parent named the adapter and its run; the child's word does not
    // change that.
    slot.device["port_id"] = slot.adapter.portId;
    if (!slot.adapter.serialNumber.empty()) slot.device["serial"] = slot.adapter.serialNumber;
    slot.device["run_id"] = slot.runId;
    if (!slot.device.contains("started")) {
        slot.device["started"] = slot.started.empty() ? Json(nullptr) : Json(slot.started);
    }
    // A child that wrote its own end record holds the truth; the parent
    // writes the records of adapters without one.
    if (!slot.device.value("journaled", false)) log.append(StationRecord(log.files, slot.device));
    slot.row = SummaryRowOf(slot.device);
    slot.outcome = slot.device.value("outcome", "failed");
    slot.exitStatus = slot.device.value("exit_status", kExitDevice);
    if (log.keepDocuments) {
        slot.document = slot.device.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    slot.device = Json();
    slot.done = true;
}

// What the reader threads hand to the main thread: a line of a child, or
// the end of its process.
struct Message {
    std::size_t slot = 0;
    bool end = false;
    std::string line;
    ChildEnd exit;
};

class MessageQueue {
public:
    void push(Message message) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(message));
        }
        ready_.notify_one();
    }
    bool pop(Message& message, std::chrono::milliseconds wait) {
        std::unique_lock lock(mutex_);
        if (!ready_.wait_for(lock, wait, [&] { return !queue_.empty(); })) return false;
        message = std::move(queue_.front());
        queue_.pop_front();
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Message> queue_;
};

// The SHA-256 of a file's bytes as read (what sha256sum prints).
std::string FileSha256(const std::string& path) {
    std::ifstream in(PathFromUtf8(path), std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    return Sha256Hex(bytes.data(), bytes.size());
}

// Reads and checks the run's files once: every child gets what was checked.
int ReadRunFiles(CliSession& session, const ProvisionPlan& plan, RunFiles& files,
                 std::optional<CheckedSettings>& settings) {
    if (!plan.firmwareFile.empty()) {
        UpdateImage image;
        if (const int status = LoadFirmwareFile(session, plan.firmwareFile, image);
            status != kExitOk) {
            return status;
        }
        if (BlockCount(image.application()) == 0) {
            session.fail(Tr("Die Datei enthält keine Daten für den Programmbereich"));
            return kExitFile;
        }
        const std::vector<std::uint8_t> payload = BlockPayload(image.application());
        files.imageSha256 = Sha256Hex(payload.data(), payload.size());
        files.blocks = BlockCount(image.application());
    }
    if (!plan.settingsFile.empty()) {
        CheckedSettings checked;
        if (!LoadCliSettingsFile(session, plan.settingsFile, checked.data, checked.numbers)) {
            return kExitFile;
        }
        settings = std::move(checked);
        files.settingsSha256 = FileSha256(plan.settingsFile);
    }
    return kExitOk;
}

// The files the run reads: the bench, the firmware and the settings.
std::vector<std::string> FilesRead(const CliOptions& options, const ProvisionPlan& plan) {
    std::vector<std::string> files;
    if (options.backend.simulate) {
        files.push_back(options.backend.benchFile.empty() ? DefaultBenchStateFile()
                                                          : options.backend.benchFile);
    }
    for (const std::string* file : {&plan.firmwareFile, &plan.settingsFile}) {
        if (!file->empty()) files.push_back(*file);
    }
    return files;
}

// The station log takes records by appending: it must be none of the files
// the run reads, nor a trace.
bool LogClashes(CliSession& session, const ProvisionPlan& plan, const std::string& log) {
    std::vector<std::string> others = FilesRead(session.options, plan);
    if (!session.options.backend.traceFile.empty()) {
        others.push_back(session.options.backend.traceFile);
    }
    for (const std::string& other : others) {
        if (SameFile(log, other)) {
            session.fail(
                Tr("Das Stationsprotokoll %s ist zugleich die Datei %s dieses Aufrufs; "
                   "die Protokollzeilen würden sie verändern.",
                   log, other));
            return true;
        }
    }
    return false;
}

// Each child's trace is emptied when it opens: it must be none of the run's
// other files, and no other child's trace.
bool TraceClashes(CliSession& session, const ProvisionPlan& plan, const RunFiles& files,
                  const std::vector<FoundAdapter>& found) {
    const std::string& trace = session.options.backend.traceFile;
    if (trace.empty()) return false;
    std::vector<std::string> fixed = FilesRead(session.options, plan);
    fixed.push_back(files.logFile);
    fixed.push_back(trace);
    std::vector<std::string> traces;
    for (const FoundAdapter& adapter : found) {
        if (adapter.found) traces.push_back(TraceFileFor(trace, adapter.portId));
    }
    for (std::size_t i = 0; i < traces.size(); ++i) {
        std::vector<std::string> others = fixed;
        for (std::size_t j = 0; j < traces.size(); ++j) {
            if (j != i) others.push_back(traces[j]);
        }
        if (const std::string refusal = TraceTargetRefusal(traces[i], "", others);
            !refusal.empty()) {
            session.fail(refusal);
            return true;
        }
    }
    return false;
}

int AskOnce(CliSession& session, const ProvisionPlan& plan, std::size_t adapters) {
    if (!session.options.yes) {
        session.log.addLine(TrN("Die Fragen gelten für alle %d Adapter.",
                                "Die Fragen gelten für alle %d Adapter.", adapters,
                                static_cast<int>(adapters)));
    }
    std::vector<std::string> questions;
    if (!plan.firmwareFile.empty()) questions.push_back(UpdateRiskNotice());
    if (!plan.settingsFile.empty()) questions.push_back(SendQuestion());
    if (plan.calibrate) questions.push_back(CalibrationQuestion());
    for (const std::string& question : questions) {
        if (const int status = ConfirmCli(session, question); status != kExitOk) return status;
    }
    return kExitOk;
}

// What the child of `adapter` gets on its standard input.
ChildPlan ChildPlanFor(const CliSession& session, const ProvisionPlan& plan, const RunFiles& files,
                       const std::optional<CheckedSettings>& settings, const Slot& slot) {
    const CliOptions& options = session.options;
    const FoundAdapter& adapter = slot.adapter;
    ChildPlan child;
    child.plan = plan;
    child.target = ProvisionChildTarget{adapter.portId, adapter.serialNumber, adapter.location,
                                        files.imageSha256};
    child.settings = settings;
    child.journal = ChildJournal{files.logFile, slot.runId,         files.batchId,
                                 files.station, files.operatorName, files.settingsSha256};
    child.language = CurrentLanguage();
    child.simulate = options.backend.simulate;
    child.benchFile = options.backend.benchFile;
    if (!options.backend.traceFile.empty()) {
        child.traceFile = TraceFileFor(options.backend.traceFile, adapter.portId);
        child.runFiles = {files.firmwareFile, files.settingsFile, files.logFile,
                          options.backend.traceFile};
    }
    child.realtime = options.realtime;
    child.stay = options.stay;
    return child;
}

// Whether a child's final document has the fields of the form the parent
// reads (a child of another version, or a broken one, might send others).
bool ReadableDocument(const Json& device) {
    if (!device.is_object() || !device.contains("outcome")) return false;
    try {
        (void)device.value("outcome", std::string());
        (void)device.value("exit_status", 0);
        (void)SummaryRowOf(device);
        (void)StationRecord(RunFiles{}, device);
        return true;
    } catch (const Json::exception&) {
        return false;
    }
}

// The run of all children.
class ParentRun {
public:
    ParentRun(CliSession& session, const ProvisionPlan& plan, const RunFiles& files,
              const std::optional<CheckedSettings>& settings, std::vector<Slot>& slots,
              ProvisionView& view, StationLog& log)
        : s_(session),
          plan_(plan),
          files_(files),
          settings_(settings),
          slots_(slots),
          view_(view),
          log_(log) {}

    void run();

private:
    void start(std::size_t index);
    void failStart(Slot& slot, const std::string& line);
    std::size_t jobs();
    void handle(const Message& message);
    void handleEvent(Slot& slot, const Json& event);
    void finish(Slot& slot, const ChildEnd& exit);
    void stopAll();
    std::vector<AdapterView> views() const;

    CliSession& s_;
    const ProvisionPlan& plan_;
    const RunFiles& files_;
    const std::optional<CheckedSettings>& settings_;
    std::vector<Slot>& slots_;
    ProvisionView& view_;
    StationLog& log_;
    MessageQueue queue_;
    std::size_t next_ = 0;
    std::size_t running_ = 0;
    bool passedOn_ = false;
};

std::vector<AdapterView> ParentRun::views() const {
    std::vector<AdapterView> all;
    for (const Slot& slot : slots_) all.push_back(slot.view);
    return all;
}

// An adapter whose child could not be started, or not be watched: its
// device was not touched.
void ParentRun::failStart(Slot& slot, const std::string& line) {
    slot.errors.push_back(line);
    slot.device = Json{{"port_id", slot.adapter.portId},
                       {"serial", slot.adapter.serialNumber},
                       {"steps", Json::array()},
                       {"state", "untouched"},
                       {"outcome", "failed"},
                       {"exit_status", kExitDevice},
                       {"log", {line}}};
    slot.view.outcome = OutcomeText("failed");
    if (!view_.inPlace()) s_.fail(Format("%lu: %s", slot.adapter.portId, line));
    Settle(slot, log_);
}

void ParentRun::start(std::size_t index) {
    Slot& slot = slots_[index];
    slot.view.started = true;
    slot.started = UtcNow();
    std::string error;
    slot.child = StartChild(ChildProgram(s_.options.programPath), {kProvisionChildCommand}, error);
    if (!slot.child) {
        failStart(slot, Tr("Der Kindprozess ließ sich nicht starten: %s", error));
        return;
    }
    try {
        slot.reader = std::jthread([this, index, process = slot.child.get()] {
            std::string line;
            while (process->readLine(line)) queue_.push(Message{index, false, line, {}});
            queue_.push(Message{index, true, {}, process->wait()});
        });
    } catch (const std::system_error& e) {
        // Without its plan the child ends at once and touches nothing.
        slot.child->sendInput("");
        slot.child->wait();
        slot.child.reset();
        failStart(slot, Tr("Der Lesefaden für den Kindprozess ließ sich nicht starten: %s",
                           std::string(e.what())));
        return;
    }
    ++running_;
    slot.child->sendInput(ChildPlanDocument(ChildPlanFor(s_, plan_, files_, settings_, slot)));
}

void ParentRun::handleEvent(Slot& slot, const Json& event) {
    const std::string kind = event.value("event", "");
    const std::uint32_t port = slot.adapter.portId;
    if (kind == "step") {
        const std::string step = event.value("step", "");
        if (event.value("state", "") == "started") {
            NoteStep(slot.view, step, "");
            view_.stepEvent(port, step + " ...");
        } else {
            NoteStep(slot.view, step, event.value("outcome", "failed"));
            view_.stepEvent(port,
                            Format("%s: %s (%.1f s)", step, OutcomeText(event.value("outcome", "")),
                                   event.value("ms", 0) / 1000.0));
        }
    } else if (kind == "block") {
        slot.view.block = event.value("index", 0);
        slot.view.blocks = event.value("blocks", 0);
    } else if (kind == "log" && event.value("error", false)) {
        slot.errors.push_back(event.value("text", ""));
        NoteError(slot.view, slot.errors.back());
        if (!view_.inPlace()) s_.fail(Format("%lu: %s", port, event.value("text", "")));
    } else if (kind == "journal") {
        // A record the child's write did not get into the log.
        log_.append(event.at("record"));
    } else if (kind == "result") {
        slot.device = event.value("device", Json::object());
    }
}

void ParentRun::handle(const Message& message) {
    Slot& slot = slots_[message.slot];
    if (message.end) {
        finish(slot, message.exit);
        return;
    }
    const Json event = Json::parse(message.line, nullptr, false);
    if (event.is_object()) {
        try {
            handleEvent(slot, event);
        } catch (const Json::exception&) {
            // A field of another type than the events have: not our child's word.
            slot.unreadable = true;
            slot.errors.push_back(message.line);
        }
    } else if (!message.line.empty()) {
        // Not one of the child's events: what a crashing runtime prints.
        slot.errors.push_back(message.line);
    }
}

void ParentRun::finish(Slot& slot, const ChildEnd& exit) {
    if (slot.reader.joinable()) slot.reader.join();
    slot.child.reset();
    --running_;
    if (passedOn_ && !slot.device.is_object() && exit.status == StopExitStatus()) {
        // The stop passed on ended the child before it armed its own stop
        // handling, which it does before its first call on the adapter.
        slot.device = Json{{"port_id", slot.adapter.portId}, {"serial", slot.adapter.serialNumber},
                           {"steps", Json::array()},         {"state", "untouched"},
                           {"outcome", "stopped"},           {"exit_status", exit.status}};
    }
    if (slot.unreadable || !ReadableDocument(slot.device)) {
        const std::string how = exit.how.empty() ? std::to_string(exit.status) : exit.how;
        const std::string line =
            slot.unreadable || slot.device.is_object()
                ? Tr("Der Kindprozess für port-ID %lu lieferte einen unlesbaren Bericht "
                     "(Status %s).",
                     slot.adapter.portId, how)
                : Tr("Der Kindprozess für port-ID %lu endete ohne Ergebnis (Status %s).",
                     slot.adapter.portId, how);
        slot.errors.push_back(line);
        // A child that ended with 0 but without its report still failed.
        slot.device = Json{{"port_id", slot.adapter.portId},
                           {"serial", slot.adapter.serialNumber},
                           {"outcome", "crashed"},
                           {"exit_status", exit.status == kExitOk ? kExitDevice : exit.status},
                           {"state", "unknown"},
                           {"log", slot.errors}};
        if (!view_.inPlace()) s_.fail(Format("%lu: %s", slot.adapter.portId, line));
    }
    const std::string outcome = slot.device.value("outcome", "failed");
    slot.view.outcome = OutcomeText(outcome);
    slot.view.succeeded = outcome == "ok";
    // A child that ended without its result is told by that, not by a line
    // it wrote before.
    if (outcome == "crashed" && !slot.errors.empty()) slot.view.reason = slot.errors.back();
    // A child that failed outside its steps: its first line says why.
    if (!slot.view.succeeded && !slot.errors.empty()) NoteError(slot.view, slot.errors.front());
    view_.stepEvent(slot.adapter.portId, slot.view.outcome);
    Settle(slot, log_);
}

// A stop signal goes on to every running child once; no new child starts.
void ParentRun::stopAll() {
    if (passedOn_) return;
    passedOn_ = true;
    for (Slot& slot : slots_) {
        if (slot.child && !slot.done) slot.child->passSignal(StopSignal());
        if (!slot.view.started) {
            slot.view.started = true;
            slot.device =
                Json{{"port_id", slot.adapter.portId}, {"serial", slot.adapter.serialNumber},
                     {"steps", Json::array()},         {"state", "untouched"},
                     {"outcome", "not-started"},       {"exit_status", StopExitStatus()}};
            slot.view.outcome = OutcomeText("not-started");
            Settle(slot, log_);
        }
    }
}

// --jobs, or all at once; either within the limit of open files, said once.
std::size_t ParentRun::jobs() {
    const std::size_t wanted =
        plan_.jobs > 0 ? static_cast<std::size_t>(plan_.jobs) : slots_.size();
    unsigned long limit = 0;
    const int allowed = ChildrenTheFileLimitAllows(limit);
    if (allowed < 0 || static_cast<std::size_t>(allowed) >= wanted) return wanted;
    const std::size_t bounded = static_cast<std::size_t>(std::max(allowed, 1));
    s_.log.addLine(
        Tr("Das Limit offener Dateien (%lu) lässt %d Adapter gleichzeitig zu; die "
           "übrigen warten.",
           limit, static_cast<int>(bounded)));
    return bounded;
}

void ParentRun::run() {
    const TerminalStopRelay relay;
    const std::size_t jobs = this->jobs();
    auto pending = [&] {
        return std::any_of(slots_.begin(), slots_.end(), [](const Slot& s) { return !s.done; });
    };
    while (pending()) {
        if (StopRequested()) stopAll();
        while (!passedOn_ && running_ < jobs && next_ < slots_.size()) {
            if (!slots_[next_].done) start(next_);
            ++next_;
        }
        Message message;
        if (queue_.pop(message, std::chrono::milliseconds(100))) handle(message);
        view_.refresh(views());
    }
    view_.refresh(views(), true);
}

// A stop counts when it stopped an adapter or kept one from starting; one
// that came after every adapter's work keeps the run's own outcome.
bool StoppedAnAdapter(const std::vector<Slot>& slots) {
    if (!StopRequested()) return false;
    return std::any_of(slots.begin(), slots.end(), [](const Slot& slot) {
        return slot.outcome == "stopped" || slot.outcome == "not-started";
    });
}

int RunStatus(const std::vector<Slot>& slots, bool logFailed) {
    if (StoppedAnAdapter(slots)) return StopExitStatus();
    bool fileError = logFailed;
    bool failed = false;
    for (const Slot& slot : slots) {
        if (slot.exitStatus == kExitFile) fileError = true;
        if (slot.exitStatus != kExitOk) failed = true;
    }
    if (fileError) return kExitFile;
    return failed ? kExitDevice : kExitOk;
}

}  // namespace

std::vector<std::string> ProvisionFiles(const CommandArgs& args) {
    ProvisionPlan plan;
    std::string error;
    if (!ParseProvisionPlan(args, plan, error)) return {};
    std::vector<std::string> files;
    for (const std::string* file : {&plan.firmwareFile, &plan.settingsFile}) {
        if (!file->empty()) files.push_back(*file);
    }
    files.push_back(plan.logFile.empty() ? DefaultStationLog() : plan.logFile);
    return files;
}

namespace {

// Lists the adapters once and says which the run leaves out: those in use or
// unreadable (with every adapter asked for, they would otherwise only be
// missing from the summary), and those past the limit of the search.
std::vector<FoundAdapter> FindRunAdapters(CliSession& session, const ProvisionPlan& plan) {
    std::vector<std::string> unread;
    bool moreThanLimit = false;
    std::vector<FoundAdapter> found =
        FindAdapters(session.api, plan.ports, &unread, &moreThanLimit);
    if (!plan.ports) {
        for (const std::string& name : unread) {
            session.fail(
                Tr("Übersprungen: Adapter %s ist belegt oder seine port-ID lässt sich "
                   "nicht lesen.",
                   name));
        }
    }
    const bool namedMissing =
        std::any_of(found.begin(), found.end(), [](const FoundAdapter& a) { return !a.found; });
    if (moreThanLimit && (!plan.ports || namedMissing)) {
        session.fail(
            Tr("Mehr als %d nutzbare Adapter sind angeschlossen; nur die ersten %d sind "
               "aufgeführt und wählbar.",
               kSearchMaxAdapters, kSearchMaxAdapters));
    }
    return found;
}

// A named adapter that is not there gets its record like every other.
void SettleMissing(CliSession& session, std::vector<Slot>& slots, StationLog& log) {
    for (Slot& slot : slots) {
        if (slot.adapter.found) continue;
        const std::string line =
            Tr("Der Adapter mit der port-ID %lu ist nicht angeschlossen, "
               "belegt oder lässt sich nicht öffnen.",
               slot.adapter.portId);
        slot.view.started = true;
        slot.errors.push_back(line);
        slot.device = Json{{"port_id", slot.adapter.portId}, {"steps", Json::array()},
                           {"state", "untouched"},           {"outcome", "not-found"},
                           {"exit_status", kExitNoAdapter},  {"log", {line}}};
        slot.view.outcome = OutcomeText("not-found");
        session.fail(Format("%lu: %s", slot.adapter.portId, line));
        Settle(slot, log);
    }
}

}  // namespace

int RunProvision(CliSession& session, const CommandArgs& args) {
    ProvisionPlan plan;
    std::string error;
    if (session.options.port) {
        session.fail(Tr("provision nimmt --ports statt --port."));
        return kExitUsage;
    }
    if (!ParseProvisionPlan(args, plan, error)) {
        session.fail(error);
        return kExitUsage;
    }
    RunFiles files;
    files.firmwareFile = plan.firmwareFile;
    files.settingsFile = plan.settingsFile;
    std::optional<CheckedSettings> settings;
    if (const int status = ReadRunFiles(session, plan, files, settings); status != kExitOk) {
        return status;
    }
    files.logFile = plan.logFile.empty() ? DefaultStationLog() : plan.logFile;
    files.batchId = RandomUuid();
    files.station = plan.station.empty() ? HostName() : plan.station;
    files.operatorName = plan.operatorName.empty() ? LoginName() : plan.operatorName;
    if (LogClashes(session, plan, files.logFile)) return kExitFile;
    if (!CheckRecordLog(files.logFile, error)) {
        session.fail(error);
        return kExitFile;
    }
    ArmStopSignals();
    std::vector<FoundAdapter> found = FindRunAdapters(session, plan);
    if (TraceClashes(session, plan, files, found)) return kExitFile;
    std::size_t usable = 0;
    for (const FoundAdapter& adapter : found) usable += adapter.found ? 1 : 0;
    StationLog log(files, session.report != nullptr);
    std::vector<Slot> slots(found.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        slots[i].adapter = found[i];
        slots[i].view.portId = found[i].portId;
        slots[i].runId = RandomUuid();
    }
    if (usable == 0 || (plan.expect && static_cast<int>(usable) != *plan.expect)) {
        // With no usable adapter the run is over before it began: the
        // adapters named but missing are its records. A wrong count is a
        // refusal of the whole run, which records nothing.
        if (usable == 0) SettleMissing(session, slots, log);
        session.fail(usable == 0 ? Tr("Kein nutzbarer Adapter gefunden.")
                                 : Tr("%d nutzbare Adapter gefunden, erwartet: %d.",
                                      static_cast<int>(usable), *plan.expect));
        for (const std::string& line : AccessDeniedLines(session.api)) session.fail(line);
        if (log.failed) session.fail(log.error);
        return log.failed ? kExitFile : kExitNoAdapter;
    }
    if (const int status = AskOnce(session, plan, usable); status != kExitOk) return status;
    SettleMissing(session, slots, log);
    const bool inPlace = session.data == &std::cout && CanRewriteOutputLine();
    ProvisionView view(*session.data, inPlace);
    const auto begun = WallClock::now();
    ParentRun(session, plan, files, settings, slots, view, log).run();
    const double wallSeconds = std::chrono::duration<double>(WallClock::now() - begun).count();

    std::vector<SummaryRow> rows;
    int succeeded = 0;
    for (const Slot& slot : slots) {
        if (inPlace) {
            for (const std::string& line : slot.errors) {
                session.fail(Format("%lu: %s", slot.adapter.portId, line));
            }
        }
        rows.push_back(slot.row);
        succeeded += slot.outcome == "ok" ? 1 : 0;
    }
    if (log.failed) session.fail(log.error);
    for (const std::string& line : log.unwritten) session.fail(line);
    const bool terminal = session.data == &std::cout && IsTerminal(StdStream::kOut);
    ProvisionView::printSummary(
        *session.data, rows, terminal ? static_cast<std::size_t>(OutputTerminalSize().columns) : 0);
    const int status = RunStatus(slots, log.failed);
    if (status < 128) NoteWorkComplete();
    session.log.addLine(TrN("%d Adapter in %.1f s; Stationsprotokoll: %s",
                            "%d Adapter in %.1f s; Stationsprotokoll: %s", slots.size(),
                            static_cast<int>(slots.size()), wallSeconds, files.logFile));
    if (session.report) {
        std::string devices = "[";
        for (const Slot& slot : slots) {
            devices += (devices.size() > 1 ? "," : "") + slot.document;
        }
        session.report->member("devices", devices + "]");
        session.report->member(
            "summary", SummaryJson(slots.size(), succeeded, wallSeconds, files.logFile, status));
    }
    return status;
}

}  // namespace zaz::cli
