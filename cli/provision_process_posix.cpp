#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "cli/provision_process.h"
#include "core/platform/system_error_text.h"

extern char** environ;

namespace zaz::cli {

namespace {

class PosixChild final : public ChildProcess {
public:
    PosixChild(pid_t pid, int fd) : pid_(pid), fd_(fd) {}
    ~PosixChild() override {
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
        if (WIFSIGNALED(raw)) {
            end_.status = 128 + WTERMSIG(raw);
            const char* name = sigabbrev_np(WTERMSIG(raw));
            end_.how = name ? std::string("SIG") + name : std::to_string(WTERMSIG(raw));
        } else {
            end_.status = WEXITSTATUS(raw);
        }
        return end_;
    }

    void passSignal(int signal) override {
        if (!waited_) kill(pid_, signal);
    }

private:
    pid_t pid_;
    int fd_;
    bool waited_ = false;
    ChildEnd end_;
};

}  // namespace

std::unique_ptr<ChildProcess> StartChild(const std::string& program,
                                         const std::vector<std::string>& args, std::string& error) {
    int fds[2];
    // Close-on-exec: no other child keeps this pipe open, so its end is seen.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = LastErrorText();
        return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A process group of its own; the stop signals and SIGPIPE as by default.
    sigset_t defaults;
    sigemptyset(&defaults);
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
    close(fds[1]);
    if (failed != 0) {
        close(fds[0]);
        error = ErrorText(static_cast<unsigned long>(failed));
        return nullptr;
    }
    return std::make_unique<PosixChild>(pid, fds[0]);
}

std::string ChildProgram(const std::string& argv0) {
    std::filesystem::path self = argv0;
    if (!self.has_parent_path()) {
        std::error_code failure;
        self = std::filesystem::read_symlink("/proc/self/exe", failure);
    }
    return (self.parent_path() / "zazodur-cli").string();
}

}  // namespace zaz::cli
