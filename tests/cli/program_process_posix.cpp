/*
 * Starts the CLI program with fork and execv, wiring its standard input to /dev/null and its
 * output and error as ProgramOutput asks, and keeps the child's process id in id_. wait() reaps
 * the child, turns its status into one number and clears id_, so the destructor's own wait()
 * returns -1 after an explicit one; a moved-from object holds 0 and waits for nothing.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/cli/program_process.h"

namespace zaz::cli {

namespace {

int OpenOutput(const std::string& file) {
    return ::open(file.empty() ? "/dev/null" : file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
}

}  // namespace

ProgramProcess::ProgramProcess(const std::vector<std::string>& args, ProgramOutput output,
                               const std::string& outFile, const std::string& errFile) {
    int closedPipe[2] = {-1, -1};
    if (output == ProgramOutput::kClosedPipe) {
        // The read end is closed before the fork, so neither process holds it and the child's
        // writes to standard output find no reader.
        if (::pipe(closedPipe) != 0) return;
        ::close(closedPipe[0]);
    }
    const pid_t child = ::fork();
    if (child == 0) {
        std::vector<std::string> all = {ZAZODUR_CLI_PATH};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : all) argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::dup2(::open("/dev/null", O_RDONLY), 0);
        ::dup2(output == ProgramOutput::kClosedPipe ? closedPipe[1] : OpenOutput(outFile), 1);
        ::dup2(output == ProgramOutput::kMerged ? 1 : OpenOutput(errFile), 2);
        if (output == ProgramOutput::kClosed) ::close(1);
        ::execv(argv[0], argv.data());
        _exit(127);
    }
    if (closedPipe[1] >= 0) ::close(closedPipe[1]);
    if (child > 0) id_ = child;
}

ProgramProcess::~ProgramProcess() { wait(); }

ProgramProcess::ProgramProcess(ProgramProcess&& other) noexcept : id_(other.id_) { other.id_ = 0; }

void ProgramProcess::signal(int signal) {
    if (id_ != 0) ::kill(static_cast<pid_t>(id_), signal);
}

int ProgramProcess::wait() {
    if (id_ == 0) return -1;
    int status = 0;
    ::waitpid(static_cast<pid_t>(id_), &status, 0);
    id_ = 0;
    // A child ended by a signal reports 128 plus the signal's number, as shells do: SIGTERM (15)
    // gives 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace zaz::cli
