#pragma once
// A child process of provision: the program started again with arguments,
// its standard output and error read as lines through one pipe, its
// standard input a pipe that carries its plan once and then ends. POSIX: each child in a process
// group of its own, so a Ctrl-C at the terminal reaches the parent only, which passes it on.
// Windows: the children share the console, whose Ctrl-C reaches each one.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace zaz::cli {

struct ChildEnd {
    int status = 0;   // exit status; 128 + N after a kill by signal N
    std::string how;  // empty after a normal exit, else e.g. "SIGSEGV", "0xC0000005"
};

class ChildProcess {
public:
    virtual ~ChildProcess() = default;
    // The next line without its line end ("\n" or "\r\n"); false at the end
    // of the output. A last line without its line end still counts.
    bool readLine(std::string& line);
    // Waits for the end of the process.
    virtual ChildEnd wait() = 0;
    // Passes a stop signal on (POSIX); Windows: nothing, the console did.
    virtual void passSignal(int signal) = 0;
    // Writes `text` to the child's standard input and ends it; an empty
    // `text` ends it at once (the child then gets no plan and touches
    // nothing). False when the child could not take it.
    virtual bool sendInput(const std::string& text) = 0;

protected:
    // Reads what the child wrote next into `buffer`: the byte count, 0 at
    // the end of its output.
    virtual std::size_t readSome(char* buffer, std::size_t size) = 0;

private:
    std::string pending_;
};

// Starts `program` with `args`. A start that Windows fails with
// ERROR_INTERNAL_ERROR (Wine, about once in 500) is tried twice more.
// Null with `error` when it cannot be started.
std::unique_ptr<ChildProcess> StartChild(const std::string& program,
                                         const std::vector<std::string>& args, std::string& error);

// How many children may run at once within the process's limit of open
// files (each holds pipe ends in the parent), with the limit in `limit`;
// -1 when the platform sets no such limit.
int ChildrenTheFileLimitAllows(unsigned long& limit);

// While it lives, a stop from the terminal (Ctrl-Z) stops the running
// children with the parent, and the parent's continuation continues them, so
// that no child blocks on a full pipe meanwhile. POSIX only; Windows has no
// such stop.
class TerminalStopRelay {
public:
    TerminalStopRelay();
    ~TerminalStopRelay();
    TerminalStopRelay(const TerminalStopRelay&) = delete;
    TerminalStopRelay& operator=(const TerminalStopRelay&) = delete;
};

// The program to start as the child: zazodur-cli beside the program named
// by argv[0] (or beside this process's executable when argv[0] has no folder).
std::string ChildProgram(const std::string& argv0);

}  // namespace zaz::cli
