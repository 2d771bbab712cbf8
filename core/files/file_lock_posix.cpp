#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/files/file_lock_platform.h"
#include "core/text/translate.h"

namespace zaz::file_lock {

std::intptr_t Open(const std::string& lockFile, std::string& reason) {
    int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    const int createError = errno;
    // A lock file that exists but is not ours to write still locks.
    if (fd < 0 && createError == EACCES) {
        fd = ::open(lockFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) {
        reason = Tr("Sperrdatei %s: %s", lockFile, std::strerror(createError));
        return -1;
    }
    return fd;
}

Try TryLock(std::intptr_t file, std::string& reason) {
    // Without LOCK_NB an interrupted flock restarts under SA_RESTART, deaf
    // to the signal; the wait polls instead.
    if (::flock(static_cast<int>(file), LOCK_EX | LOCK_NB) == 0) return Try::kTaken;
    if (errno == EWOULDBLOCK || errno == EINTR) return Try::kBusy;
    reason = std::strerror(errno);
    return Try::kFailed;
}

// The holder's id as one line of decimal digits; a read-only lock file
// keeps what an earlier holder wrote, which a waiter then shows.
void RecordHolder(std::intptr_t file) {
    const int fd = static_cast<int>(file);
    const std::string line = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0) return;
    (void)!::pwrite(fd, line.data(), line.size(), 0);
}

long HolderPid(std::intptr_t file) {
    char text[24] = {};
    const ssize_t got = ::pread(static_cast<int>(file), text, sizeof text - 1, 0);
    if (got <= 0) return 0;
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    if (pid <= 0 || end == text || *end != '\n') return 0;
    // A line left by a holder that has ended names nobody.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM ? pid : 0;
}

void Close(std::intptr_t file) { ::close(static_cast<int>(file)); }

void Pause() {
    const timespec pause{0, 20'000'000};  // 20 ms; a signal ends it early
    ::nanosleep(&pause, nullptr);
}

}  // namespace zaz::file_lock
