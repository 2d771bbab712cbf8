/*
 * POSIX versions of the descriptor calls: opening checks the file type with fstat before any read,
 * then hands the caller a blocking descriptor that it owns.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/files/regular_file.h"
#include "core/text/translate.h"

namespace zaz {

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

int OpenRegularFile(const std::string& path, std::string& reason) {
    // Non-blocking, so that opening a FIFO without a writer returns at once.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
        reason = std::strerror(errno);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        reason = std::strerror(errno);
        return -1;
    }
    // Every refusal returns through fd's destructor, which closes the descriptor.
    if (!S_ISREG(info.st_mode)) {
        reason = S_ISDIR(info.st_mode) ? Tr("ist ein Ordner") : Tr("ist keine gewöhnliche Datei");
        return -1;
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    // Back to blocking reads now that it is a regular file; a failed F_GETFL leaves it
    // non-blocking.
    if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    return fd.release();
}

std::int64_t ReadFromFile(int fd, char* buffer, std::size_t size, std::string& reason) {
    while (true) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0) return got;
        // An interrupted read is retried; any other failure gives -1 with the C library's text.
        if (errno == EINTR) continue;
        reason = std::strerror(errno);
        return -1;
    }
}

bool SizeOfFile(int fd, std::uint64_t& size, std::string& reason) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

}  // namespace zaz
