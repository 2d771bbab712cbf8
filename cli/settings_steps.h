#pragma once
// The steps of send and verify (command_send.cpp), for provision as well.
#include <string>

#include "cli/cli_session.h"
#include "core/settings/settings_file.h"
#include "core/settings/status_block.h"

namespace zaz::cli {

// Reads a settings file; false after writing why.
bool LoadCliSettingsFile(CliSession& session, const std::string& path, SettingsFileData& data,
                         SettingsFileNumbers* numbers = nullptr);

// Sends the file's record as the window would after loading it, with
// read-back, to the connected `device`. kExitOk or kExitDevice.
int SendCliRecord(CliSession& session, const SettingsFileData& file,
                  const SettingsFileNumbers& numbers, const StatusBlock& device);

// Compares what `device` holds with the file. kExitOk or kExitDevice.
int VerifyCliRecord(CliSession& session, const SettingsFileData& file, const StatusBlock& device);

}  // namespace zaz::cli
