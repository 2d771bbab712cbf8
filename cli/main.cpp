#include <csignal>
#include <iostream>

#include "cli/run_cli.h"

int main(int argc, char** argv) {
    // A closed pipe on standard output is a failed write (exit 3 with a
    // message), not a silent death by signal.
    std::signal(SIGPIPE, SIG_IGN);
    return zaz::cli::RunCli(argc, argv, std::cout, std::cerr);
}
