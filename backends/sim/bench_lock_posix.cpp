/*
 * Takes the lock with POSIX calls: the file is opened read-write or, when that is denied,
 * read-only, and flock waits for an exclusive lock, retrying when a signal interrupts the wait.
 * The descriptor stays open until destruction, and closing it releases the lock.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "backends/sim/bench_lock.h"
#include "core/text/translate.h"

namespace zaz {

bool BenchLock::take(const std::string& lockFile, std::string& reason) {
    int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    const int createError = errno;
    // A lock file that exists but is not ours to write still locks.
    if (fd < 0 && createError == EACCES) {
        fd = ::open(lockFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) {
        reason = Tr("Sperrdatei %s: %s", lockFile, std::strerror(createError));
        return false;
    }
    // Kept before locking so that the destructor closes the descriptor even when flock fails.
    held_ = fd;
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        reason = lockFile + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

BenchLock::~BenchLock() {
    if (held_ >= 0) ::close(static_cast<int>(held_));
}

}  // namespace zaz
