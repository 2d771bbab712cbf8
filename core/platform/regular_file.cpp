/*
 * Holds the platform-neutral parts of file reading. FileDescriptor gives single ownership of a
 * descriptor. ReadRegularFile opens through OpenRegularFile, checks the size, then reads in chunks
 * through ReadFromFile. FileReadBuffer lets a std::istream read from an owned descriptor through
 * the same ReadFromFile.
 */
#include "core/platform/regular_file.h"

#include <cstdint>

namespace zaz {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        // Moving the current descriptor into a temporary closes it when the block ends, after
        // `other`'s descriptor has been taken over.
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

// Refuses the file once it is known or found to be larger than `maxBytes`
// (it may grow while it is read).
bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& out,
                     FileFault& fault) {
    const FileDescriptor fd(OpenRegularFile(path, fault));
    if (!fd) return false;
    const FileFault tooBig{FileFault::Kind::kTooBig, maxBytes};
    std::uint64_t size = 0;
    if (!SizeOfFile(fd.get(), size, fault)) return false;
    // The size from fstat is checked first, so an oversized file is refused without reading any of
    // it.
    if (size > maxBytes) {
        fault = tooBig;
        return false;
    }
    out.clear();
    char buffer[65536];
    while (true) {
        const std::int64_t got = ReadFromFile(fd.get(), buffer, sizeof buffer, fault);
        if (got < 0) return false;
        if (got == 0) return true;
        out.append(buffer, static_cast<std::size_t>(got));
        // The file may grow during the read, so the running total is checked as well. With
        // maxBytes 100 and a file that grows to 101 bytes, this check fails, with code 100.
        if (out.size() > maxBytes) {
            fault = tooBig;
            return false;
        }
    }
}

FileReadBuffer::int_type FileReadBuffer::underflow() {
    // Bytes still buffered are returned without a new read.
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    FileFault fault;
    const std::int64_t got =
        !fd_ ? 0 : ReadFromFile(fd_.get(), buffer_.data(), buffer_.size(), fault);
    // A read error ends the stream in the same way as the end of the file; its fault is not passed
    // on.
    if (got <= 0) return traits_type::eof();
    setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
    return traits_type::to_int_type(*gptr());
}

}  // namespace zaz
