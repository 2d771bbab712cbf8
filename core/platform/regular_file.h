#pragma once
// Opening and reading a file only when it is a regular file: a FIFO, a
// device or a folder is refused without reading from it, so a reader can
// neither hang nor read without end.
#include <array>
#include <cstddef>
#include <cstdint>
#include <streambuf>
#include <string>

namespace zaz {

// Why a file could not be opened or read; the caller words it
// (FileFaultText in core/files/text_file.h).
struct FileFault {
    enum class Kind {
        kNone,
        kSystem,       // a failed system call: `code` is errno or GetLastError()
        kFolder,       // the name is a folder
        kNotRegular,   // a device, a FIFO or another kind of file
        kTooManyOpen,  // no descriptor left for the open handle
        kTooBig,       // larger than `code` bytes
    };
    Kind kind = Kind::kNone;
    std::uint64_t code = 0;
};

// An open descriptor that closes when it goes out of scope; -1 holds none.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Gives up ownership without closing.
    int release();

private:
    int fd_ = -1;
};

// An open descriptor (blocking, close-on-exec), or -1 with `fault` set.
// `path` is UTF-8.
int OpenRegularFile(const std::string& path, FileFault& fault);

// Reads at most `size` bytes from `fd`, going on after an interruption: the
// count read, 0 at the end of the file, -1 on failure with `fault` set.
std::int64_t ReadFromFile(int fd, char* buffer, std::size_t size, FileFault& fault);

// The size of the open file `fd`.
bool SizeOfFile(int fd, std::uint64_t& size, FileFault& fault);

// Reads a regular file of at most `maxBytes` bytes into `out`; a folder,
// device or FIFO is refused without reading from it.
bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& out,
                     FileFault& fault);

// A read buffer over a descriptor that it owns and closes.
class FileReadBuffer : public std::streambuf {
public:
    explicit FileReadBuffer(int fd) : fd_(fd) {}
    FileReadBuffer(const FileReadBuffer&) = delete;
    FileReadBuffer& operator=(const FileReadBuffer&) = delete;

protected:
    int_type underflow() override;

private:
    FileDescriptor fd_;
    std::array<char, 4096> buffer_{};
};

}  // namespace zaz
