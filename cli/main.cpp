/*
 * Entry point: makes file writes fail-safe and sets up the standard streams before anything else,
 * then hands the arguments from ProgramArguments to RunCli with std::cout and std::cerr.
 */
#include <iostream>
#include <string>
#include <vector>

#include "cli/run_cli.h"
#include "cli/std_streams.h"
#include "core/platform/process_start.h"

int main(int argc, char** argv) {
    zaz::MakeFileWritesFailSafe();  // before anything opens a file
    zaz::cli::SetUpStandardStreams();
    std::vector<std::string> args = zaz::cli::ProgramArguments(argc, argv);
    std::vector<char*> pointers;
    // The pointers point into args, which lives until RunCli returns. The terminating null mirrors
    // argv's layout.
    for (std::string& arg : args) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    return zaz::cli::RunCli(static_cast<int>(args.size()), pointers.data(), std::cout, std::cerr);
}
