/*
 * Opens a path only after fstat shows a regular file, and reads it whole or through a stream
 * buffer. FileDescriptor owns a descriptor and closes it when destroyed, so each early return
 * closes it; release hands it to the caller. OpenRegularFile is the gate ReadRegularFile goes
 * through.
 */
#include "core/util/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "core/text/translate.h"

namespace zaz {

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

// Closes the held descriptor before taking the other's; the self check keeps a self-move from
// closing what it keeps.
FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

// Leaves -1 behind so the destructor no longer closes what the caller now owns.
int FileDescriptor::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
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
    if (!S_ISREG(info.st_mode)) {
        reason = S_ISDIR(info.st_mode) ? Tr("ist ein Ordner") : Tr("ist keine gewöhnliche Datei");
        return -1;
    }
    // Clears O_NONBLOCK once the file is known to be regular, so later reads block normally; if
    // F_GETFL fails the descriptor stays non-blocking.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    return fd.release();
}

namespace {

// Reads the whole file into `out`, refusing it once it is known or found to
// be larger than `maxBytes` (it may grow while it is read).
bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& out,
                     std::string& reason) {
    const FileDescriptor fd(OpenRegularFile(path, reason));
    if (!fd) return false;
    const std::string tooBig = Tr("größer als %d Bytes", static_cast<std::uint64_t>(maxBytes));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    // Refuses a file already too large before reading any of it.
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        reason = tooBig;
        return false;
    }
    out.clear();
    char buffer[65536];
    while (true) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            reason = std::strerror(errno);
            return false;
        }
        if (got == 0) return true;
        out.append(buffer, static_cast<std::size_t>(got));
        // Catches a file that grew after fstat.
        if (out.size() > maxBytes) {
            reason = tooBig;
            return false;
        }
    }
}

}  // namespace

bool ReadTextFile(const std::string& path, std::size_t maxBytes, std::string& out,
                  std::string& error) {
    std::string reason;
    if (ReadRegularFile(path, maxBytes, out, reason)) return true;
    error = Tr("%s kann nicht gelesen werden: %s", path, reason);
    return false;
}

FileReadBuffer::int_type FileReadBuffer::underflow() {
    // Buffered bytes go out first; a refill reads up to the buffer's 4096 bytes, retries on EINTR,
    // and gives end of file on 0 bytes, a read error or a descriptor that tests false.
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    ssize_t got = -1;
    do {
        got = !fd_ ? 0 : ::read(fd_.get(), buffer_.data(), buffer_.size());
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return traits_type::eof();
    setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
    return traits_type::to_int_type(*gptr());
}

}  // namespace zaz
