#pragma once
// The command-line program as a function, so tests run it in-process.
#include <functional>
#include <memory>
#include <ostream>

#include "core/link/ftdi_api.h"

namespace zaz::cli {

// What a test may put between a command and the adapter library: a
// decorator around the backend (to inject a fault or a signal at a chosen
// call). Empty in the program.
struct CliTestHooks {
    std::function<std::unique_ptr<FtdiApi>(FtdiApi& backend)> wrapApi;
};

// Log lines go to `out`; error lines to `out` and `err` (once when the
// process's standard output and error are the same file); usage errors to
// `err`. Returns the exit status (exit_codes.h).
int RunCli(int argc, char** argv, std::ostream& out, std::ostream& err,
           const CliTestHooks& hooks = {});

}  // namespace zaz::cli
