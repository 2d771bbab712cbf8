#pragma once
// Reading a firmware file on the command line: the update image as the
// window's update reads it, with the reader's own reason on failure.
#include <string>

#include "cli/cli_session.h"
#include "core/update/update_image.h"

namespace zaz::cli {

// kExitOk with the image read, or kExitFile after writing why.
int LoadFirmwareFile(CliSession& session, const std::string& path, UpdateImage& image);

// One line with the data bytes of the records the reader skipped, when any:
// the update reads such a file without a word, so hex and flash say it.
void ReportSkippedData(CliSession& session, const UpdateImage& image);

}  // namespace zaz::cli
