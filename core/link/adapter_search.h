#pragma once
// The adapter search as the window and the command line both show it: lists
// up to 50 usable adapters and writes the search report to the log.
#include <string>
#include <vector>

#include "core/link/link.h"
#include "core/log.h"

namespace zaz {

// Writes "------ Suche Ports ------", "%d Ports gefunden:", one
// "%d. port-ID: %lu" line per adapter and the closing line of 35 hyphens,
// then a line when more usable adapters are attached than listed (also
// given in `moreAttached`), and the lines of AccessDeniedLines when the
// system refused any adapter.
std::vector<AdapterEntry> SearchAdapters(FtdiApi& api, Log& log, bool* moreAttached = nullptr);

// When adapters of the last device list could not be opened for lack of
// permission: how many, and what gives the user access (the udev rule, the
// group plugdev, replugging). Empty when there were none.
std::vector<std::string> AccessDeniedLines(FtdiApi& api);

}  // namespace zaz
