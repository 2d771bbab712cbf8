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

// An open descriptor (blocking, close-on-exec), or -1 with a translated
// `reason`. `path` is UTF-8.
int OpenRegularFile(const std::string& path, std::string& reason);

// Reads at most `size` bytes from `fd`, going on after an interruption: the
// count read, 0 at the end of the file, -1 on failure with `reason` set.
std::int64_t ReadFromFile(int fd, char* buffer, std::size_t size, std::string& reason);

// The size of the open file `fd`.
bool SizeOfFile(int fd, std::uint64_t& size, std::string& reason);

// Reads a regular file of at most `maxBytes` bytes; a folder, device or FIFO
// is refused without reading from it. `error` is a translated message naming
// the file and why.
bool ReadTextFile(const std::string& path, std::size_t maxBytes, std::string& out,
                  std::string& error);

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
