#pragma once
// provision's child: the same program started once per adapter. It opens
// only the adapter its parent names (by serial number or location), confirms
// the port-ID, runs the steps and reports on standard output in JSON lines:
// {"event":"step",...} when a step starts and ends, {"event":"block",...}
// per block of the update, {"event":"log",...} per log line, and last
// {"event":"result","device":{...}}. Nothing goes to standard error.
#include <ostream>

#include "cli/cli_options.h"
#include "cli/run_cli.h"

namespace zaz::cli {

// The hidden command name; not in the command table, so not in the help.
inline constexpr const char* kProvisionChildCommand = "provision-child";

// Runs one adapter's steps; returns its exit status.
int RunProvisionChild(const CliOptions& options, std::ostream& out, const CliTestHooks& hooks);

}  // namespace zaz::cli
