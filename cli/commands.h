#pragma once
// The commands of zazodur-cli, one table entry each: adding a command is a
// function and a line in commands.cpp.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_session.h"

namespace zaz::cli {

using CommandArgs = std::vector<std::string>;

struct CliCommand {
    const char* name;
    const char* argsUsage;  // e.g. "FILE"; "" without arguments
    const char* summary;    // German help line, looked up at print time
    int minArgs;
    int maxArgs;
    int (*run)(CliSession& session, const CommandArgs& args);  // returns the exit status
};

std::span<const CliCommand> CliCommands();
const CliCommand* FindCommand(std::string_view name);

// The commands.
int RunList(CliSession& session, const CommandArgs& args);
int RunConnect(CliSession& session, const CommandArgs& args);
int RunDisconnect(CliSession& session, const CommandArgs& args);
int RunRead(CliSession& session, const CommandArgs& args);
int RunSend(CliSession& session, const CommandArgs& args);
int RunVerify(CliSession& session, const CommandArgs& args);
int RunCalibrate(CliSession& session, const CommandArgs& args);
int RunMonitor(CliSession& session, const CommandArgs& args);
int RunTestOutput(CliSession& session, const CommandArgs& args);
int RunVersion(CliSession& session, const CommandArgs& args);
int RunInfo(CliSession& session, const CommandArgs& args);
int RunEepromRead(CliSession& session, const CommandArgs& args);
int RunEepromWrite(CliSession& session, const CommandArgs& args);
int RunHex(CliSession& session, const CommandArgs& args);
int RunFlash(CliSession& session, const CommandArgs& args);
int RunProvision(CliSession& session, const CommandArgs& args);

}  // namespace zaz::cli
