/*
 * Implements the POSIX side of regular-file access. The file is opened non-blocking and checked
 * with fstat before anything is read. Only then is it switched back to blocking, so later
 * ReadFromFile calls wait normally.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/platform/regular_file.h"

namespace zaz {

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

namespace {

// errno is read here, straight after the failing call, before anything else can change it.
FileFault SystemFault() { return {FileFault::Kind::kSystem, static_cast<std::uint64_t>(errno)}; }

}  // namespace

int OpenRegularFile(const std::string& path, FileFault& fault) {
    // Non-blocking, so that opening a FIFO without a writer returns at once.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
        fault = SystemFault();
        return -1;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        fault = SystemFault();
        return -1;
    }
    // A folder is told apart from other non-regular files, so the caller can word the two cases
    // differently.
    if (!S_ISREG(info.st_mode)) {
        fault = {S_ISDIR(info.st_mode) ? FileFault::Kind::kFolder : FileFault::Kind::kNotRegular,
                 0};
        return -1;
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    // If F_GETFL fails, the descriptor stays non-blocking; on a regular file, reads do not wait
    // either way.
    if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    // The descriptor leaves the guard only on success; every early return above closes it.
    return fd.release();
}

std::int64_t ReadFromFile(int fd, char* buffer, std::size_t size, FileFault& fault) {
    while (true) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0) return got;
        // A read that a signal interrupts is simply started again.
        if (errno == EINTR) continue;
        fault = SystemFault();
        return -1;
    }
}

bool SizeOfFile(int fd, std::uint64_t& size, FileFault& fault) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        fault = SystemFault();
        return false;
    }
    // st_size is the size at this moment; a file that is still being written may grow afterwards.
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

}  // namespace zaz
