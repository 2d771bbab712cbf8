// connect / disconnect: restart the device in service mode, identify it and
// read its settings (then back to the operating mode unless --stay), or
// restart it in its operating mode.
#include "cli/cli_device.h"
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
    LinkContext link{session.api, session.clock};
    switch (PowerUpForOperation(link, session.link, session.log)) {
        case PinResult::Ok:
            return kExitOk;
        case PinResult::Failed:
            session.err << Tr("Das Gerät ist nicht im Betriebsmodus.") << '\n';
            return kExitDevice;
        case PinResult::AdapterGone:
            session.err << Tr("Das Gerät ist nicht im Betriebsmodus.") << '\n';
            return kExitNoAdapter;
    }
    return kExitDevice;
}

}  // namespace zaz::cli
