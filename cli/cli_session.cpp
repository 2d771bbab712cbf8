#include "cli/cli_session.h"

#include "cli/exit_codes.h"
#include "cli/json_report.h"
#include "core/link/adapter_search.h"
#include "core/link/link.h"
#include "core/text/translate.h"

namespace zaz::cli {

void CliSession::fail(const std::string& line) {
    log.addLine(line);
    err << line << '\n' << std::flush;
}

int OpenCliLink(CliSession& session) {
    if (session.link != 0) return kExitOk;
    std::uint32_t portId = 0;
    if (session.options.port) {
        portId = *session.options.port;
    } else {
        // Only the adapters that the link can open are worth choosing from.
        const auto adapters = ListAdapters(session.api, kOpenMaxAdapters);
        if (adapters.empty()) {
            session.fail(Tr("Kein nutzbarer Adapter gefunden."));
            for (const std::string& line : AccessDeniedLines(session.api)) session.fail(line);
            return kExitNoAdapter;
        }
        portId = adapters.front().portId;
    }
    if (session.report) session.report->portId(portId);
    if (!EnsureLink(session.api, session.link, portId, kLinkBaud)) {
        session.fail(Tr("Der Adapter mit der port-ID %lu lässt sich nicht öffnen.", portId));
        for (const std::string& line : AccessDeniedLines(session.api)) session.fail(line);
        return kExitNoAdapter;
    }
    return kExitOk;
}

void CloseCliLink(CliSession& session) {
    if (session.link == 0) return;
    LinkContext link{session.api, session.clock};
    CloseAdapter(link, session.link);
    session.link = 0;
}

}  // namespace zaz::cli
