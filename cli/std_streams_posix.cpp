#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "cli/std_streams.h"

namespace zaz::cli {

namespace {

int Descriptor(StdStream stream) {
    switch (stream) {
        case StdStream::kIn:
            return STDIN_FILENO;
        case StdStream::kOut:
            return STDOUT_FILENO;
        case StdStream::kErr:
            return STDERR_FILENO;
    }
    return -1;
}

}  // namespace

void PrepareProcess() { std::signal(SIGPIPE, SIG_IGN); }

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc && argv[i]; ++i) args.emplace_back(argv[i]);
    return args;
}

bool IsTerminal(StdStream stream) { return isatty(Descriptor(stream)) != 0; }

bool CanRewriteOutputLine() { return IsTerminal(StdStream::kOut); }

bool OutputAndErrorShareDestination() {
    struct stat a {};
    struct stat b {};
    if (fstat(STDOUT_FILENO, &a) != 0 || fstat(STDERR_FILENO, &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace zaz::cli
