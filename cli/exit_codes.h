#pragma once
// Exit status of zazodur-cli, as --help and docs/cli.md list them.

namespace zaz::cli {

enum ExitCode : int {
    kExitOk = 0,
    kExitDevice = 1,     // the device did not answer or reported a failure
    kExitUsage = 2,      // the command line was wrong
    kExitFile = 3,       // a file could not be read or written, or is invalid
    kExitNoAdapter = 4,  // no usable adapter, or the link could not be opened
};

}  // namespace zaz::cli
