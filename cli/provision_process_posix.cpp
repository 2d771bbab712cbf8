/*
 * Runs provision's children on POSIX: StartChild joins a child's output and error in one pipe and
 * feeds its standard input through another, in a process group of its own. PosixChild owns the
 * parent's pipe ends and the pid, which stays listed in gChildren from construction until the
 * reap, so the SIGTSTP handler of TerminalStopRelay can stop and continue the children with the
 * parent.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include "cli/provision_process.h"
#include "core/files/system_error_text.h"

extern char** environ;

namespace zaz::cli {

namespace {

// The running children's process IDs, for the terminal-stop handler: a
// fixed table of lock-free slots, 0 where free.
std::array<std::atomic<pid_t>, 64> gChildren{};
// Signal handlers may use only lock-free atomics, and the relay reads these from one.
static_assert(std::atomic<pid_t>::is_always_lock_free);

// Takes the first slot holding 0; with all 64 taken the pid goes unnoted and a Ctrl-Z does not
// reach that child.
void NoteChild(pid_t pid) {
    for (auto& slot : gChildren) {
        pid_t free = 0;
        if (slot.compare_exchange_strong(free, pid)) return;
    }
}

void ForgetChild(pid_t pid) {
    for (auto& slot : gChildren) {
        pid_t mine = pid;
        if (slot.compare_exchange_strong(mine, 0)) return;
    }
}

void SignalChildren(int signal) {
    for (auto& slot : gChildren) {
        if (const pid_t pid = slot.load(); pid != 0) kill(pid, signal);
    }
}

// Ctrl-Z: the children stop first, then the parent; the parent resumes here
// when continued and continues them.
void RelayTerminalStop(int) {
    // Restored because kill may set errno under code the signal interrupted.
    const int saved = errno;
    SignalChildren(SIGTSTP);
    // SIGSTOP cannot be caught, so the parent stops after its children and runs the next line only
    // once it is continued.
    kill(getpid(), SIGSTOP);
    SignalChildren(SIGCONT);
    errno = saved;
}

struct sigaction gPreviousStop {};

// Open descriptors of this process, from /proc (Linux); 0 when unknown.
long OpenDescriptors() {
    std::error_code failure;
    long count = 0;
    for (std::filesystem::directory_iterator it("/proc/self/fd", failure), end;
         !failure && it != end; it.increment(failure)) {
        ++count;
    }
    return failure ? 0 : count;
}

class PosixChild final : public ChildProcess {
public:
    PosixChild(pid_t pid, int fd, int input) : pid_(pid), fd_(fd), input_(input) { NoteChild(pid); }
    ~PosixChild() override {
        // Closing before the wait gives the child the end of its input, and further output meets a
        // closed pipe, not a full one.
        if (input_ >= 0) close(input_);
        if (fd_ >= 0) close(fd_);
        if (!waited_) wait();
    }

    std::size_t readSome(char* buffer, std::size_t size) override {
        for (;;) {
            const ssize_t n = read(fd_, buffer, size);
            if (n < 0 && errno == EINTR) continue;
            return n > 0 ? static_cast<std::size_t>(n) : 0;
        }
    }

    ChildEnd wait() override {
        if (waited_) return end_;
        int raw = 0;
        while (waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
        }
        waited_ = true;
        // Forgotten right after the reap, so the relay never signals a pid the system may reuse.
        ForgetChild(pid_);
        if (WIFSIGNALED(raw)) {
            end_.status = 128 + WTERMSIG(raw);
            const char* name = sigabbrev_np(WTERMSIG(raw));
            // A kill by signal 9 gives status 137, and sigabbrev_np's "KILL" becomes "SIGKILL"; an
            // unnamed signal stays a number.
            end_.how = name ? std::string("SIG") + name : std::to_string(WTERMSIG(raw));
        } else {
            end_.status = WEXITSTATUS(raw);
        }
        return end_;
    }

    void passSignal(int signal) override {
        if (!waited_) kill(pid_, signal);
    }

    bool sendInput(const std::string& text) override {
        std::size_t done = 0;
        while (done < text.size()) {
            // A pipe write may take only part of the text; an error or a write of 0 ends the loop
            // early.
            const ssize_t n = write(input_, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        // Closed on every path so the child's read meets the end; -1 keeps the destructor from
        // closing it again.
        close(input_);
        input_ = -1;
        return done == text.size();
    }

private:
    pid_t pid_;
    int fd_;
    int input_;
    bool waited_ = false;
    ChildEnd end_;
};

}  // namespace

std::unique_ptr<ChildProcess> StartChild(const std::string& program,
                                         const std::vector<std::string>& args, std::string& error) {
    int fds[2];
    int input[2];
    // Close-on-exec: no other child keeps these pipes open, so their ends are seen.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = LastErrorText();
        return nullptr;
    }
    if (pipe2(input, O_CLOEXEC) != 0) {
        error = LastErrorText();
        close(fds[0]);
        close(fds[1]);
        return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 copies carry no close-on-exec flag, so descriptors 0, 1 and 2 survive the exec while
    // the original pipe ends close.
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A process group of its own; the stop signals and SIGPIPE as by default.
    sigset_t defaults;
    sigemptyset(&defaults);
    // Exec keeps an ignored signal ignored, so without this a parent's ignore would pass on to the
    // child.
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, s);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> argv;
    std::string name = program;
    argv.push_back(name.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int failed =
        posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // Without the child's ends in the parent, a read sees the end once the child exits, and the
    // child sees its input end once input[1] closes.
    close(fds[1]);
    close(input[0]);
    if (failed != 0) {
        close(fds[0]);
        close(input[1]);
        error = ErrorText(static_cast<unsigned long>(failed));
        return nullptr;
    }
    return std::make_unique<PosixChild>(pid, fds[0], input[1]);
}

int ChildrenTheFileLimitAllows(unsigned long& limit) {
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY) return -1;
    limit = static_cast<unsigned long>(files.rlim_cur);
    // Each running child keeps one pipe end here, and its start needs four
    // for a moment; a few more stay free for the station log and its lock.
    constexpr long kReserve = 8;
    constexpr long kPerChild = 2;
    // For example a limit of 1024 with 10 descriptors open leaves 1024 - 10 - 8 = 1006, room for
    // 503 children; a negative remainder gives 0, and the INT_MAX clamp keeps the result within an
    // int.
    const long free =
        static_cast<long>(std::min<rlim_t>(files.rlim_cur, INT_MAX)) - OpenDescriptors() - kReserve;
    return static_cast<int>(std::max(free / kPerChild, 0L));
}

TerminalStopRelay::TerminalStopRelay() {
    struct sigaction relay {};
    relay.sa_handler = RelayTerminalStop;
    sigemptyset(&relay.sa_mask);
    relay.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &relay, &gPreviousStop);
}

TerminalStopRelay::~TerminalStopRelay() { sigaction(SIGTSTP, &gPreviousStop, nullptr); }

std::string ChildProgram(const std::string& argv0) {
    std::filesystem::path self = argv0;
    if (!self.has_parent_path()) {
        std::error_code failure;
        // On failure the path is empty and the result is the bare name.
        self = std::filesystem::read_symlink("/proc/self/exe", failure);
    }
    return (self.parent_path() / "zazodur-cli").string();
}

}  // namespace zaz::cli
