// list: the adapter search with the same report as the window's log.
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/json_report.h"
#include "core/link/adapter_search.h"
#include "core/text/translate.h"

namespace zaz::cli {

int RunList(CliSession& session, const CommandArgs&) {
    bool moreAttached = false;
    const std::vector<AdapterEntry> adapters =
        SearchAdapters(session.api, session.log, &moreAttached);
    if (session.report) session.report->adapters(adapters, moreAttached);
    if (adapters.empty()) {
        session.fail(Tr("Kein nutzbarer Adapter gefunden."));
        return kExitNoAdapter;
    }
    return kExitOk;
}

}  // namespace zaz::cli
