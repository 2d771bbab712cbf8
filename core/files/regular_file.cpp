/*
 * System-independent reading built on the per-system open, read and size calls: a whole file read
 * into a string up to a byte limit, and a stream buffer that pulls blocks from a descriptor it
 * owns.
 */
#include "core/files/regular_file.h"

#include <cstdint>

#include "core/text/translate.h"

namespace zaz {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // The self check matters: without it the descriptor would be closed and then taken back from
    // itself.
    if (this != &other) {
        FileDescriptor old(fd_);  // closes the one held so far
        fd_ = other.release();
    }
    return *this;
}

int FileDescriptor::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

namespace {

// Reads the whole file into `out`, refusing it once it is known or found to
// be larger than `maxBytes` (it may grow while it is read).
bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& out,
                     std::string& reason) {
    const FileDescriptor fd(OpenRegularFile(path, reason));
    if (!fd) return false;
    // Built once, so the check before reading and the check while reading give the same text.
    const std::string tooBig = Tr("größer als %d Bytes", static_cast<std::uint64_t>(maxBytes));
    std::uint64_t size = 0;
    if (!SizeOfFile(fd.get(), size, reason)) return false;
    if (size > maxBytes) {
        reason = tooBig;
        return false;
    }
    out.clear();
    char buffer[65536];
    while (true) {
        const std::int64_t got = ReadFromFile(fd.get(), buffer, sizeof buffer, reason);
        if (got < 0) return false;
        if (got == 0) return true;
        out.append(buffer, static_cast<std::size_t>(got));
        // Catches a file that grew after its size was taken: with a limit of 100 bytes and 150
        // read, the first block already exceeds it and the read fails.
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
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    std::string reason;
    const std::int64_t got =
        !fd_ ? 0 : ReadFromFile(fd_.get(), buffer_.data(), buffer_.size(), reason);
    // A read failure ends the stream like the end of the file, and its reason is dropped.
    if (got <= 0) return traits_type::eof();
    setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
    return traits_type::to_int_type(*gptr());
}

}  // namespace zaz
