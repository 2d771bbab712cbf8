/*
 * Carries a command's device work from opening the link to the final restart of the device.
 * ConnectCliDevice opens the link, switches the pins for service power-up, identifies the device
 * and reads its settings, and checks between these steps whether a stop signal ends the work.
 * FinishCliDevice then turns the outcome into the exit status and restores operating mode unless
 * --stay, a closed link or a lost adapter forbids it. Core steps write into a HeldLines buffer,
 * and its lines reach the session log only once the step's result decides whether they are
 * failures.
 */
#include "cli/cli_device.h"

#include <csignal>
#include <iostream>

#include "cli/cli_signals.h"
#include "cli/exit_codes.h"
#include "cli/json_report.h"
#include "cli/std_streams.h"
#include "core/link/connect.h"
#include "core/service/eeprom_cells.h"
#include "core/text/translate.h"

namespace zaz::cli {

namespace {

// Failure lines go to the log and to standard error alike.
class FailureLog final : public Log {
public:
    explicit FailureLog(CliSession& session) : session_(session) {}
    // Every line goes through session.fail, so the lines of ReportPinFailure reach both the log
    // and standard error.
    void addLine(const std::string& line) override { session_.fail(line); }
    void clear() override {}

private:
    CliSession& session_;
};

// Lines of a core step kept back until its outcome says whether they are
// reports or failure reasons.
class HeldLines final : public Log {
public:
    void addLine(const std::string& line) override { lines.push_back(line); }
    void clear() override {}
    // Into the session's log; as failure lines when `failed`, except the
    // separator of hyphens, which stays a plain line.
    void release(CliSession& session, bool failed) const {
        for (const std::string& line : lines) {
            // Only the leading hyphens are tested: in a failed step, a line starting with "-----"
            // is logged plainly while every other line becomes an error line.
            if (failed && !line.starts_with("-----")) {
                session.fail(line);
            } else {
                session.log.addLine(line);
            }
        }
    }
    std::vector<std::string> lines;
};

int PinFailureStatus(PinResult result) {
    // Only AdapterGone maps to kExitNoAdapter; every other non-Ok pin result maps to kExitDevice.
    return result == PinResult::AdapterGone ? kExitNoAdapter : kExitDevice;
}

}  // namespace

int ConnectCliDevice(CliSession& session, ReadResult* read) {
    // OpenCliLink arms the stop signals, so a signal from here on is noted rather than ending the
    // program, and the checks below can see it.
    if (const int status = OpenCliLink(session); status != kExitOk) return status;
    LinkContext link{session.api, session.clock};
    FailureLog failures(session);
    if (const PinResult pins = PowerUpForService(link, session.link); pins != PinResult::Ok) {
        ReportPinFailure(failures, pins);
        return PinFailureStatus(pins);
    }
    // Stop checks sit only between whole exchanges, never inside one.
    if (StoppedBySignal(session)) return StopExitStatus();
    HeldLines identify;
    const IdentifyOutcome outcome = IdentifyDevice(link, session.link, identify, false);
    // The identify lines are released as failures for any result other than Connected.
    identify.release(session, outcome.result != IdentifyResult::Connected);
    // AdapterLost is tested first; every other result that is not Connected ends with kExitDevice.
    if (outcome.result == IdentifyResult::AdapterLost) return kExitNoAdapter;
    if (outcome.result != IdentifyResult::Connected) return kExitDevice;
    if (session.report) session.report->identity(outcome.identity);
    if (StoppedBySignal(session)) return StopExitStatus();
    // The quiet read that ends every connect, as in the window.
    session.clock.sleepMs(kReadAfterConnectMs);
    ReplyBuffer buffer{};
    const ReadResult result = ReadCliSettings(session, buffer);
    if (!result.ok) return result.adapterLost ? kExitNoAdapter : kExitDevice;
    if (session.report) session.report->device(result.block);
    // `read` is filled only after a successful read; on any failure the caller's value is left as
    // it was.
    if (read) *read = result;
    if (StoppedBySignal(session)) return StopExitStatus();
    return kExitOk;
}

ReadResult ReadCliSettings(CliSession& session, ReplyBuffer& buffer) {
    LinkContext link{session.api, session.clock};
    HeldLines lines;
    const ReadResult result = ReadSettings(link, session.link, buffer, lines, false);
    lines.release(session, !result.ok);
    return result;
}

bool StopNoted(const CliSession& session) {
    // Only the first signal is looked at: with ctrlCEndsWork, a first Ctrl-C never counts, and
    // neither does a SIGTERM that follows it.
    return StopRequested() && !(session.ctrlCEndsWork && StopSignal() == SIGINT);
}

// Once NoteWorkComplete has run, a later signal no longer counts as a stop here.
bool StoppedBySignal(const CliSession& session) { return StopNoted(session) && !WorkComplete(); }

int FinishCliDevice(CliSession& session, int status, bool* restarted) {
    if (restarted) *restarted = false;
    // `stopped` is taken before NoteWorkComplete, which would otherwise hide the signal.
    const bool stopped = StoppedBySignal(session);
    if (stopped) {
        session.fail(Tr("Abgebrochen durch %s.", StopSignalName()));
        status = StopExitStatus();
    } else {
        // From here on a late signal no longer counts as a stop, so the restart below runs to its
        // end.
        NoteWorkComplete();
    }
    // Without a link nothing was restarted; a vanished adapter cannot take
    // another pin change.
    if (status == kExitNoAdapter && session.link != 0 && session.report) {
        session.report->adapterLost();
    }
    // With --stay, with no open link or with the adapter gone, the pins are left alone and
    // `status` is returned unchanged.
    if (session.options.stay || session.link == 0 || status == kExitNoAdapter) return status;
    if (session.cellWrittenAtMs) {
        // Example: if the cell was written 30 ms short of kCellStoreMs ago, the sleep lasts those
        // 30 ms; when the time has already passed, there is no sleep at all.
        const std::int64_t stored = *session.cellWrittenAtMs + kCellStoreMs;
        if (session.clock.nowMs() < stored) session.clock.sleepMs(stored - session.clock.nowMs());
    }
    const int restart = RestoreOperatingMode(session);
    if (restarted) *restarted = restart == kExitOk;
    // A stopped run keeps its 128 + signal status; otherwise a failed restart replaces only an Ok
    // status, so the earlier failure wins.
    if (stopped || restart == kExitOk) return status;
    return status == kExitOk ? restart : status;
}

int RestoreOperatingMode(CliSession& session) {
    // A signal during the restart is only noted: the pins are set first.
    LinkContext link{session.api, session.clock};
    // No stop check here: the pin sequence always runs to its end.
    const PinResult pins = RunPinSequence(link, session.link, kOperatingPowerUp);
    if (pins == PinResult::Ok) {
        session.log.addLine(Tr("Verbindung getrennt, Gerät im Betriebsmodus !"));
        return kExitOk;
    }
    FailureLog failures(session);
    ReportPinFailure(failures, pins);
    // After the specific pin failure lines, one more line says the device stays out of operating
    // mode.
    session.fail(Tr("Das Gerät ist nicht im Betriebsmodus."));
    return PinFailureStatus(pins);
}

int ConfirmCli(CliSession& session, const std::string& question) {
    // --yes skips the question even when standard input is not a terminal.
    if (session.options.yes) return kExitOk;
    // Without a terminal, getline would read an answer from a pipe or a file; the command asks for
    // --yes instead.
    if (!IsTerminal(StdStream::kIn)) {
        session.fail(
            Tr("Keine Rückfrage möglich: die Eingabe ist kein Terminal. Mit --yes "
               "bestätigen."));
        return kExitUsage;
    }
    session.err << question << Tr("(j/n) ") << std::flush;
    std::string answer;
    // At the end of input `answer` stays empty, which counts as no.
    std::getline(std::cin, answer);
    // Only these six exact spellings count as yes; anything else, including surrounding spaces,
    // ends with kExitDevice.
    if (answer == "j" || answer == "J" || answer == "ja" || answer == "y" || answer == "Y" ||
        answer == "yes") {
        return kExitOk;
    }
    session.fail(Tr("Abgebrochen: nichts wurde übertragen."));
    return kExitDevice;
}

}  // namespace zaz::cli
