// version and info: the version check and the device's calibration history.
#include "cli/cli_device.h"
#include "cli/cli_signals.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/json_report.h"
#include "core/service/version_info.h"

namespace zaz::cli {

// Connects, then runs the version check over the session's link with a fresh reply buffer;
// FinishCliDevice runs whatever the connect returned, so a failed connect's status passes through
// it too.
int RunVersion(CliSession& session, const CommandArgs&) {
    int status = ConnectCliDevice(session);
    if (status == kExitOk) {
        LinkContext link{session.api, session.clock};
        ReplyBuffer buffer{};
        const VersionResult result = CheckVersion(link, session.link, buffer, session.log);
        if (session.report) session.report->version(result);
        // An incompatible device is a finding a script must see, like a failure.
        if (result.outcome != VersionOutcome::Compatible) status = kExitDevice;
        // Tested after the general case, so a lost adapter replaces kExitDevice with
        // kExitNoAdapter.
        if (result.outcome == VersionOutcome::AdapterLost) status = kExitNoAdapter;
    }
    return FinishCliDevice(session, status);
}

int RunInfo(CliSession& session, const CommandArgs&) {
    int status = ConnectCliDevice(session);
    if (status == kExitOk) {
        LinkContext link{session.api, session.clock};
        ReplyBuffer buffer{};
        const DeviceInfo info =
            ReadDeviceInfo(link, session.link, buffer, session.log, [] { return StopRequested(); });
        if (session.report) session.report->history(info);
        if (info.failedReads > 0) status = kExitDevice;
        // Same precedence as in RunVersion: adapter loss, set last, wins over failed reads.
        if (info.adapterLost) status = kExitNoAdapter;
    }
    return FinishCliDevice(session, status);
}

}  // namespace zaz::cli
