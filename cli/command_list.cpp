// list: the adapter search with the same report as the window's log.
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "core/link/adapter_search.h"
#include "core/text/translate.h"

namespace zaz::cli {

int RunList(CliSession& session, const CommandArgs&) {
    if (SearchAdapters(session.api, session.log).empty()) {
        session.fail(Tr("Kein nutzbarer Adapter gefunden."));
        return kExitNoAdapter;
    }
    return kExitOk;
}

}  // namespace zaz::cli
