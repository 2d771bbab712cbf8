#pragma once
// The command-line program as a function, so tests run it in-process.
#include <ostream>

namespace zaz::cli {

// Log lines go to `out`; error lines to `out` and `err`; usage errors to
// `err`. Returns the exit status (exit_codes.h).
int RunCli(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace zaz::cli
