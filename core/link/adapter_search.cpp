#include "core/link/adapter_search.h"

#include "core/text/translate.h"

namespace zaz {

namespace {
constexpr const char* kSearchEndLine = "-----------------------------------";
}

std::vector<AdapterEntry> SearchAdapters(FtdiApi& api, Log& log) {
    std::vector<AdapterEntry> entries = ListAdapters(api, kSearchMaxAdapters);
    log.addLine(Tr("------ Suche Ports ------"));
    log.addLine(Tr("%d Ports gefunden:", static_cast<int>(entries.size())));
    int number = 1;
    for (const AdapterEntry& entry : entries) {
        log.addLine(Tr("%d. port-ID: %lu", number++, entry.portId));
    }
    log.addLine(kSearchEndLine);
    return entries;
}

}  // namespace zaz
