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
    // The files the command reads or writes, named before it runs (a trace
    // must be none of them); null when it has none.
    std::vector<std::string> (*files)(const CommandArgs& args) = nullptr;
};

std::span<const CliCommand> CliCommands();
const CliCommand* FindCommand(std::string_view name);

// The files of the commands that have them.
std::vector<std::string> FileOperand(const CommandArgs& args);     // FILE of send, verify, flash
std::vector<std::string> SaveOptionFile(const CommandArgs& args);  // --save FILE
std::vector<std::string> HexFiles(const CommandArgs& args);        // FILE and --bin OUT
std::vector<std::string> ProvisionFiles(const CommandArgs& args);  // firmware, settings, log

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
