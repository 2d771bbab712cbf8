// connect / disconnect: restart the device in service mode, identify it and
// read its settings (then back to the operating mode unless --stay), or
// restart it in its operating mode.
#include "cli/cli_device.h"
#include "cli/cli_signals.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "core/link/connect.h"
#include "core/text/translate.h"

namespace zaz::cli {

int RunConnect(CliSession& session, const CommandArgs&) {
    return FinishCliDevice(session, ConnectCliDevice(session));
}

int RunDisconnect(CliSession& session, const CommandArgs&) {
    if (const int status = OpenCliLink(session); status != kExitOk) return status;
    // The restart sets its pins before it looks at a signal: it always ends.
    const int status = RestoreOperatingMode(session);
    NoteWorkComplete();
    return status;
}

}  // namespace zaz::cli
