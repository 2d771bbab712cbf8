#pragma once
// Opening a file for reading only when it is a regular file: a FIFO, a
// device or a folder is refused without reading from it, so a reader can
// neither hang nor read without end.
#include <array>
#include <streambuf>
#include <string>

namespace zaz {

// An open descriptor (blocking, close-on-exec), or -1 with a translated
// `reason`.
int OpenRegularFile(const std::string& path, std::string& reason);

// A read buffer over a descriptor that it owns and closes.
class FileReadBuffer : public std::streambuf {
public:
    explicit FileReadBuffer(int fd) : fd_(fd) {}
    ~FileReadBuffer() override;
    FileReadBuffer(const FileReadBuffer&) = delete;
    FileReadBuffer& operator=(const FileReadBuffer&) = delete;

protected:
    int_type underflow() override;

private:
    int fd_;
    std::array<char, 4096> buffer_{};
};

}  // namespace zaz
