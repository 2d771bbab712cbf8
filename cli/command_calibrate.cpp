// calibrate [--tester ABC] [--date YYYY-MM-DD]: the reference values for the
// three reaction speeds and, on a device calibrated for the first time, the
// date (today's unless --date) and the tester mark.
#include "cli/cli_device.h"
#include "cli/cli_signals.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/json_report.h"
#include "cli/service_args.h"
#include "core/service/calibration.h"
#include "core/text/translate.h"

namespace zaz::cli {

namespace {

// A reference that was not measured, or a first-calibration test without
// an answer, is a failure even though the run went on to the end.
int CalibrationStatus(const CalibrationResult& result) {
    if (result.end == CalibrationEnd::NoLink || result.end == CalibrationEnd::AdapterLost) {
        return kExitNoAdapter;
    }
    return CalibrationSucceeded(result) ? kExitOk : kExitDevice;
}

}  // namespace

int RunCalibrate(CliSession& session, const CommandArgs& args) {
    std::vector<std::optional<std::string>> given;
    std::optional<TesterMark> mark = TesterMark{};
    std::optional<CalendarDate> date = LocalToday();
    if (ParseCommandOptions(args, {"--tester", "--date"}, given)) {
        if (given[0]) mark = ParseTesterMark(*given[0]);
        if (given[1]) date = ParseDate(*given[1]);
    } else {
        mark.reset();
    }
    if (!mark || !date) {
        session.fail(
            Tr("Aufruf: calibrate [--tester ABC] [--date YYYY-MM-DD] mit einem Datum von "
               "2000-01-01 bis 2254-12-31 und bis zu drei Zeichen"));
        return kExitUsage;
    }
    if (const int status = ConfirmCli(session, CalibrationQuestion()); status != kExitOk) {
        return status;
    }
    ReadResult connected;
    int status = ConnectCliDevice(session, &connected);
    // The window offers the calibration only where there are levels to measure.
    if (status == kExitOk && connected.block.sensitivityDevice()) {
        session.fail(
            Tr("Das Gerät ist ein Empfindlichkeitsgerät ohne Messwerte: es wird nicht "
               "kalibriert."));
        status = kExitDevice;
    }
    if (status == kExitOk) {
        LinkContext link{session.api, session.clock};
        ReplyBuffer buffer{};
        CalibrationHooks hooks;
        hooks.readSettings = [&]() -> std::optional<int> {
            const ReadResult read = ReadCliSettings(session, buffer);
            link.adapterLost = read.adapterLost;
            if (!read.ok) return std::nullopt;
            return read.block.settings[SettingsRecord::kReaction];
        };
        hooks.ensureLink = [&] { return session.link; };
        hooks.today = [&] { return *date; };
        hooks.stopRequested = [] { return StopRequested(); };
        const CalibrationResult result = Calibrate(link, buffer, session.log, hooks, *mark);
        if (session.report) session.report->calibration(result);
        status = CalibrationStatus(result);
    }
    return FinishCliDevice(session, status);
}

}  // namespace zaz::cli
