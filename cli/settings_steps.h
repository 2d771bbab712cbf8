#pragma once
// The steps of send and verify (settings_steps.cpp), for provision as well.
#include <string>

#include "cli/cli_session.h"
#include "core/settings/settings_file.h"
#include "core/settings/status_block.h"

namespace zaz::cli {

// Reads a settings file that names at least one key of the record, each
// with an integer value; false after writing why.
bool LoadCliSettingsFile(CliSession& session, const std::string& path, SettingsFileData& data,
                         SettingsFileNumbers& numbers);

// Fills the keys the file does not name with the connected `device`'s own
// values and says which were kept (`sending`: kept on the device; else not
// compared).
void MergeCliSettingsOverDevice(CliSession& session, SettingsFileData& file,
                                SettingsFileNumbers& numbers, const StatusBlock& device,
                                bool sending);

// Sends the file's record as the window would after loading it, with
// read-back, to the connected `device`. kExitOk, kExitDevice, or
// kExitNoAdapter when the adapter stopped answering.
int SendCliRecord(CliSession& session, const SettingsFileData& file,
                  const SettingsFileNumbers& numbers, const StatusBlock& device);

// Compares what `device` holds with the file. kExitOk or kExitDevice.
int VerifyCliRecord(CliSession& session, const SettingsFileData& file, const StatusBlock& device);

}  // namespace zaz::cli
