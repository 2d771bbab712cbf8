#include "cli/cli_device.h"

#include <unistd.h>

#include <iostream>

#include "cli/exit_codes.h"
#include "cli/json_report.h"
#include "core/link/connect.h"
#include "core/service/eeprom_cells.h"
#include "core/text/translate.h"

namespace zaz::cli {

namespace {

// Failure lines go to the log and to standard error alike.
class FailureLog final : public Log {
public:
    explicit FailureLog(CliSession& session) : session_(session) {}
    void addLine(const std::string& line) override { session_.fail(line); }
    void clear() override {}

private:
    CliSession& session_;
};

int PinFailureStatus(PinResult result) {
    return result == PinResult::AdapterGone ? kExitNoAdapter : kExitDevice;
}

}  // namespace

int ConnectCliDevice(CliSession& session, ReadResult* read) {
    if (const int status = OpenCliLink(session); status != kExitOk) return status;
    LinkContext link{session.api, session.clock};
    FailureLog failures(session);
    if (const PinResult pins = PowerUpForService(link, session.link); pins != PinResult::Ok) {
        ReportPinFailure(failures, pins);
        return PinFailureStatus(pins);
    }
    const IdentifyOutcome outcome = IdentifyDevice(link, session.link, session.log, false);
    if (session.report && outcome.result == IdentifyResult::Connected)
        session.report->identity(outcome.identity);
    if (outcome.result != IdentifyResult::Connected) {
        session.err << Tr(outcome.result == IdentifyResult::NoReply ? "NICHT verbunden(1) !"
                                                                    : "NICHT verbunden(2) !")
                    << '\n';
        return kExitDevice;
    }
    // The quiet read that ends every connect, as in the window.
    session.clock.sleepMs(kReadAfterConnectMs);
    ReplyBuffer buffer{};
    const ReadResult result = ReadSettings(link, session.link, buffer, session.log, false);
    if (!result.ok) {
        session.err << Tr("Keine oder falsche Antwort vom Gerät !!!") << '\n';
        return kExitDevice;
    }
    if (session.report) session.report->device(result.block);
    if (read) *read = result;
    return kExitOk;
}

int FinishCliDevice(CliSession& session, int status) {
    // Without a link nothing was restarted; a vanished adapter cannot take
    // another pin change.
    if (session.options.stay || session.link == 0 || status == kExitNoAdapter) return status;
    if (session.cellWrittenAtMs) {
        const std::int64_t stored = *session.cellWrittenAtMs + kCellStoreMs;
        if (session.clock.nowMs() < stored) session.clock.sleepMs(stored - session.clock.nowMs());
    }
    LinkContext link{session.api, session.clock};
    const PinResult pins = PowerUpForOperation(link, session.link, session.log);
    if (pins == PinResult::Ok) return status;
    session.err << Tr("Das Gerät ist nicht im Betriebsmodus.") << '\n';
    return status == kExitOk ? PinFailureStatus(pins) : status;
}

int ConfirmCli(CliSession& session, const std::string& question) {
    if (session.options.yes) return kExitOk;
    if (!isatty(STDIN_FILENO)) {
        session.fail(
            Tr("Keine Rückfrage möglich: die Eingabe ist kein Terminal. Mit --yes "
               "bestätigen."));
        return kExitUsage;
    }
    session.err << question << Tr("(j/n) ") << std::flush;
    std::string answer;
    std::getline(std::cin, answer);
    if (answer == "j" || answer == "J" || answer == "ja" || answer == "y" || answer == "Y" ||
        answer == "yes") {
        return kExitOk;
    }
    session.fail(Tr("Abgebrochen: nichts wurde übertragen."));
    return kExitDevice;
}

}  // namespace zaz::cli
