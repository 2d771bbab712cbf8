#pragma once
// provision's child: the same program started once per adapter, with its
// plan as one JSON document on standard input. It opens only the adapter
// its parent names (by serial number or location), confirms
// the port-ID, runs the steps and reports on standard output in JSON lines:
// {"event":"step",...} when a step starts and ends, {"event":"block",...}
// per block of the update, {"event":"log",...} per log line, and last
// {"event":"result","device":{...}}. Nothing goes to standard error.
#include <istream>
#include <ostream>
#include <string>

#include "cli/run_cli.h"

namespace zaz::cli {

// The hidden command name; not in the command table, so not in the help.
inline constexpr const char* kProvisionChildCommand = "provision-child";

// Reads the plan from `in`, runs one adapter's steps; returns its exit
// status. `programDir` holds the message catalogs.
int RunProvisionChild(std::istream& in, std::ostream& out, const std::string& programDir,
                      const CliTestHooks& hooks);

}  // namespace zaz::cli
