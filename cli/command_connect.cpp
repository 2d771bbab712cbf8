// connect / disconnect: restart the device in service mode and identify it,
// or restart it in its operating mode.
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "core/link/connect.h"
#include "core/text/translate.h"

namespace zaz::cli {

int RunConnect(CliSession& session, const CommandArgs&) {
    if (const int status = OpenCliLink(session); status != kExitOk) return status;
    LinkContext link{session.api, session.clock};
    PowerUpForService(link, session.link);
    const IdentifyOutcome outcome = IdentifyDevice(link, session.link, session.log, false);
    switch (outcome.result) {
        case IdentifyResult::Connected:
            return kExitOk;
        case IdentifyResult::NoReply:
            session.err << Tr("NICHT verbunden(1) !") << '\n';
            return kExitDevice;
        case IdentifyResult::BadCheck:
            session.err << Tr("NICHT verbunden(2) !") << '\n';
            return kExitDevice;
    }
    return kExitDevice;
}

int RunDisconnect(CliSession& session, const CommandArgs&) {
    if (const int status = OpenCliLink(session); status != kExitOk) return status;
    LinkContext link{session.api, session.clock};
    PowerUpForOperation(link, session.link, session.log);
    return kExitOk;
}

}  // namespace zaz::cli
