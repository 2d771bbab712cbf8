#pragma once
// The adapter search as the window and the command line both show it: lists
// up to 50 usable adapters and writes the search report to the log.
#include <vector>

#include "core/link/link.h"
#include "core/log.h"

namespace zaz {

// Writes "------ Suche Ports ------", "%d Ports gefunden:", one
// "%d. port-ID: %lu" line per adapter and the closing line of 35 hyphens.
std::vector<AdapterEntry> SearchAdapters(FtdiApi& api, Log& log);

}  // namespace zaz
