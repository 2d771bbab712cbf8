/*
 * The POSIX side of the standard-stream functions: each stream maps to its file descriptor, and
 * the terminal is queried with isatty, TIOCGWINSZ and fstat. Ignoring SIGPIPE at start makes a
 * write to a closed pipe fail with an error instead of ending the process.
 */
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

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
    // Reached only if the enum holds a value outside its three cases; isatty(-1) then reports
    // false.
    return -1;
}

}  // namespace

void SetUpStandardStreams() { std::signal(SIGPIPE, SIG_IGN); }

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc && argv[i]; ++i) args.emplace_back(argv[i]);
    return args;
}

bool IsTerminal(StdStream stream) { return isatty(Descriptor(stream)) != 0; }

bool CanRewriteOutputLine() { return IsTerminal(StdStream::kOut); }

TerminalSize OutputTerminalSize() {
    TerminalSize size;
    winsize window{};
    // A failed ioctl, or a terminal reporting 0 rows or columns, keeps the 80 x 24 defaults.
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) == 0 && window.ws_row > 0 && window.ws_col > 0) {
        size.rows = window.ws_row;
        size.columns = window.ws_col;
    }
    return size;
}

bool WriteOutputAtOnce(const std::string& text) {
    // Flushing first keeps bytes already queued in stdout ahead of `text`.
    if (std::fflush(stdout) != 0) return false;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        // A zero-byte write counts as failure, so the loop cannot spin without progress.
        if (wrote <= 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

bool OutputAndErrorShareDestination() {
    struct stat a {};
    struct stat b {};
    if (fstat(STDOUT_FILENO, &a) != 0 || fstat(STDERR_FILENO, &b) != 0) return false;
    // Equal device and inode numbers mean both descriptors lead to one file, terminal or pipe.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace zaz::cli
