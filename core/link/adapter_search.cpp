/*
 * Builds the adapter search report that both front ends show. SearchAdapters asks ListAdapters for
 * the usable adapters and whether more are attached. It writes a header, the count, one numbered
 * port-ID line per adapter and a closing rule, then a note when the list was capped, then whatever
 * AccessDeniedLines returns. AccessDeniedLines also works alone and gives two lines only when the
 * backend reports refused adapters.
 */
#include "core/link/adapter_search.h"

#include "core/text/translate.h"

namespace zaz {

namespace {
constexpr const char* kSearchEndLine = "-----------------------------------";
}

// `more` is always requested from ListAdapters, even when the caller passes null, because the
// capped-list line in the report depends on it.
std::vector<AdapterEntry> SearchAdapters(FtdiApi& api, Log& log, bool* moreAttached) {
    bool more = false;
    std::vector<AdapterEntry> entries = ListAdapters(api, kSearchMaxAdapters, &more);
    if (moreAttached) *moreAttached = more;
    // Counts the listed entries only, so when more are attached this equals kSearchMaxAdapters,
    // not the number attached.
    const int found = static_cast<int>(entries.size());
    log.addLine(Tr("------ Suche Ports ------"));
    // German keeps one form for every count, as the report has always read;
    // the catalogs of other languages bring their own forms.
    log.addLine(
        TrN("%d Ports gefunden:", "%d Ports gefunden:", static_cast<unsigned long>(found), found));
    // Numbering starts at 1 and follows the library's walk order, not the port-IDs.
    int number = 1;
    for (const AdapterEntry& entry : entries) {
        log.addLine(Tr("%d. port-ID: %lu", number++, entry.portId));
    }
    log.addLine(kSearchEndLine);
    if (more) {
        log.addLine(
            Tr("Mehr als %d nutzbare Adapter sind angeschlossen; nur die ersten %d sind "
               "aufgeführt und wählbar.",
               kSearchMaxAdapters, kSearchMaxAdapters));
    }
    for (const std::string& line : AccessDeniedLines(api)) log.addLine(line);
    return entries;
}

// accessDeniedCount refers to the last device list, so when called right after ListAdapters it
// describes that same enumeration; TrN picks the singular or plural form from `denied`.
std::vector<std::string> AccessDeniedLines(FtdiApi& api) {
    const unsigned long denied = api.accessDeniedCount();
    if (denied == 0) return {};
    return {
        TrN("%lu FTDI-Adapter ist angeschlossen, aber der Zugriff darauf wird verweigert.",
            "%lu FTDI-Adapter sind angeschlossen, aber der Zugriff darauf wird verweigert.", denied,
            denied),
        Tr("Abhilfe: die udev-Regel 60-zazodur-adapters.rules einrichten (das Paket bringt sie "
           "mit, sonst nach /etc/udev/rules.d kopieren), den Benutzer in die Gruppe plugdev "
           "aufnehmen und neu anmelden, dann den Adapter ab- und wieder anstecken."),
    };
}

}  // namespace zaz
