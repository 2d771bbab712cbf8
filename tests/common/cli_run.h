#pragma once
// What a run of zazodur-cli left behind, in-process or as a process of its
// own: the exit status, standard output and error, and the wire trace when
// the run wrote one.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/side_by_side.h"

namespace zaz::test {

struct CliRun {
    long pid = 0;  // the process that ran, where the run had one of its own
    int status = -1;
    std::string out;
    std::string err;
    std::vector<std::string> trace;  // trace lines without their timestamps
    std::vector<long> traceMs;       // the timestamps
};

// The bytes a run wrote to a file (output, errors, trace); empty when it
// cannot be read. Not ReadWholeFile (test_files.h), which the programs
// that start the command line as a process of its own do not link.
inline std::string ReadOutputFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The trace file's lines into `run`: each one's timestamp and the rest.
inline void ReadTrace(const std::filesystem::path& file, CliRun& run) {
    std::istringstream lines(ReadOutputFile(file));
    for (std::string line; std::getline(lines, line);) {
        const auto space = line.find(' ');
        run.traceMs.push_back(std::atol(line.substr(0, space).c_str()));
        run.trace.push_back(space == std::string::npos ? "" : line.substr(space + 1));
    }
}

// The traces of two runs side by side, for the report of a difference.
inline std::string SideBySide(const CliRun& a, const CliRun& b) {
    return SideBySide(a.trace, b.trace);
}

}  // namespace zaz::test
