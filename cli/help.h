#pragma once
// The texts of --help and --version.
#include <ostream>

namespace zaz::cli {

inline constexpr const char* kUsageLine =
    "zazodur-cli [--simulate[=BENCH]] [--realtime] [--port PORT-ID] [--trace FILE] "
    "[--lang LANG] [--yes] [--stay] COMMAND [ARGS]";

void PrintHelp(std::ostream& out);
void PrintVersion(std::ostream& out);

}  // namespace zaz::cli
