#pragma once
// zazodur-cli started as a process of its own, as a shell would start it:
// the test sees what main() does with the arguments and the standard
// streams. program_process_posix.cpp and program_process_windows.cpp start
// it the way each system does.
#include <string>
#include <vector>

namespace zaz::cli {

// Where the program's standard output goes.
enum class ProgramOutput {
    kFile,        // into the file `outFile` (discarded when empty)
    kClosedPipe,  // into a pipe whose reading end is already closed
    kMerged,      // standard output and error both into `outFile`, as "2>&1" does
    kClosed,      // none: standard output is closed, as ">&-" does (Windows: no handle)
};

class ProgramProcess {
public:
    // Starts ZAZODUR_CLI_PATH with `args` (UTF-8); standard input is empty,
    // standard error goes into `errFile` (discarded when empty).
    ProgramProcess(const std::vector<std::string>& args, ProgramOutput output,
                   const std::string& outFile = {}, const std::string& errFile = {});
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;
    ProgramProcess(ProgramProcess&& other) noexcept;

    bool started() const { return id_ != 0; }
    // Waits for the end; the exit status (-1 when it never started).
    int wait();
#ifndef _WIN32
    // Sends `signal` to the process alone, as kill(1) does.
    void signal(int signal);
    long long processId() const { return id_; }
#endif

private:
    long long id_ = 0;  // the process (POSIX) or its handle (Windows)
};

struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the program to its end and returns what it wrote.
ProgramRun RunProgramProcess(const std::vector<std::string>& args);

}  // namespace zaz::cli
