#pragma once
// zazodur-cli run in-process, as if started from the build folder, so that it
// finds its catalogs beside itself.
#include <sstream>
#include <string>
#include <vector>

#include "cli/run_cli.h"
#include "tests/common/cli_run.h"

namespace zaz::cli {

using test::CliRun;

// Runs the program with `args` exactly as given, as if started as `program`.
inline CliRun RunCliArgsAs(const std::string& program, std::vector<std::string> args) {
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::ostringstream out;
    std::ostringstream err;
    CliRun run;
    run.status = RunCli(static_cast<int>(args.size()), argv.data(), out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// Runs the program with `args` exactly as given.
inline CliRun RunCliArgs(std::vector<std::string> args) {
    return RunCliArgsAs(ZAZODUR_CLI_PATH, std::move(args));
}

// How many lines of `text` contain `part`.
inline int CountLinesContaining(const std::string& text, const std::string& part) {
    int n = 0;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) n += l.find(part) != std::string::npos;
    return n;
}

// How many lines of `text` are exactly `line`.
inline int CountLines(const std::string& text, const std::string& line) {
    int n = 0;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) n += l == line;
    return n;
}

// German is asked for explicitly, whatever the environment says.
inline CliRun RunProgram(std::vector<std::string> args) {
    args.insert(args.begin(), "--lang=de");
    return RunCliArgs(std::move(args));
}

}  // namespace zaz::cli
