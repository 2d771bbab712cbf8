/*
 * Opens and closes the session's single adapter link. OpenCliLink does nothing when the link is
 * already open; otherwise it arms the stop signals, picks the port and opens it at kLinkBaud,
 * writing the failure lines with access-denied hints. CloseCliLink resets the link to 0, so a
 * later open starts over.
 */
#include "cli/cli_session.h"

#include "cli/cli_signals.h"
#include "cli/exit_codes.h"
#include "cli/json_report.h"
#include "core/link/adapter_search.h"
#include "core/link/link.h"
#include "core/text/translate.h"

namespace zaz::cli {

std::optional<std::uint32_t> ChosenPortId(CliSession& session) {
    // An explicit --port is used without looking for it in the adapter list.
    if (session.options.port) return *session.options.port;
    const auto adapters = ListAdapters(session.api, 1);
    if (adapters.empty()) return std::nullopt;
    return adapters.front().portId;
}

std::string AdapterNotOpenedLine(std::uint32_t portId) {
    return Tr("Der Adapter mit der port-ID %lu lässt sich nicht öffnen.", portId);
}

int OpenCliLink(CliSession& session) {
    if (session.link != 0) return kExitOk;
    // From the first touch of an adapter on, a signal waits for a safe point.
    ArmStopSignals();
    const std::optional<std::uint32_t> chosen = ChosenPortId(session);
    if (!chosen) {
        session.fail(Tr("Kein nutzbarer Adapter gefunden."));
        for (const std::string& line : AccessDeniedLines(session.api)) session.fail(line);
        return kExitNoAdapter;
    }
    const std::uint32_t portId = *chosen;
    // The port goes into the JSON report before the open is attempted, so the report names it even
    // when opening fails.
    if (session.report) session.report->portId(portId);
    if (!EnsureLink(session.api, session.link, portId, kLinkBaud)) {
        session.fail(AdapterNotOpenedLine(portId));
        for (const std::string& line : AccessDeniedLines(session.api)) session.fail(line);
        return kExitNoAdapter;
    }
    return kExitOk;
}

void CloseCliLink(CliSession& session) {
    if (session.link == 0) return;
    LinkContext link{session.api, session.clock};
    CloseAdapter(link, session.link);
    // Zeroing the handle marks the link as closed for OpenCliLink and FinishCliDevice.
    session.link = 0;
}

}  // namespace zaz::cli
