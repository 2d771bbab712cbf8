#pragma once
// The texts of --help and --version.
#include <ostream>

namespace zaz::cli {

struct CliCommand;

inline constexpr const char* kUsageLine =
    "zazodur-cli [--simulate[=BENCH]] [--realtime] [--port PORT-ID] [--trace FILE] "
    "[--lang LANG] [--yes] [--stay] [--json] COMMAND [ARGS]";

void PrintHelp(std::ostream& out);
void PrintVersion(std::ostream& out);

// The usage line and summary of one command, for `help COMMAND` and
// `COMMAND --help`; provision lists its options too.
void PrintCommandHelp(std::ostream& out, const CliCommand& command);

}  // namespace zaz::cli
