/*
 * Implements the Windows side with CreateFileW and turns the handle into a C runtime descriptor,
 * so the shared code works with int descriptors on both platforms. Descriptors map back to system
 * handles through HandleOf for reading and sizing. Faults carry GetLastError codes.
 */
#include <fcntl.h>
#include <io.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "core/platform/regular_file.h"
#include "core/platform/wide_text.h"

namespace zaz {
namespace {

// This handle belongs to the descriptor and must not be closed separately.
HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

FileFault SystemFault() { return {FileFault::Kind::kSystem, GetLastError()}; }

}  // namespace

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::_close(fd_);  // closes the system handle as well
}

int OpenRegularFile(const std::string& path, FileFault& fault) {
    // Others may go on reading, writing, renaming or deleting it meanwhile,
    // as on POSIX systems. FILE_FLAG_BACKUP_SEMANTICS opens a folder too, so
    // that it is told apart from a missing file.
    const HANDLE file = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        fault = SystemFault();
        return -1;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const DWORD type = GetFileType(file);
    // Pipes and character devices report a type other than FILE_TYPE_DISK and count as not
    // regular. Only disk files are asked for their attributes.
    const bool known = type == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info);
    if (!known || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        // A disk object with the directory attribute is a folder; anything whose type or
        // information is unknown is kNotRegular.
        fault = {known ? FileFault::Kind::kFolder : FileFault::Kind::kNotRegular, 0};
        CloseHandle(file);
        return -1;
    }
    // On success the descriptor owns the handle, so the handle is closed here only when the
    // conversion fails.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        fault = {FileFault::Kind::kTooManyOpen, 0};
        CloseHandle(file);
    }
    return fd;
}

std::int64_t ReadFromFile(int fd, char* buffer, std::size_t size, FileFault& fault) {
    // ReadFile takes a DWORD count, so one call asks for at most 2^30 bytes. A larger request
    // returns fewer bytes, and callers go on reading.
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(HandleOf(fd), buffer, chunk, &got, nullptr)) {
        fault = SystemFault();
        return -1;
    }
    // ReadFile succeeds with zero bytes at the end of the file, which matches the 0 end signal of
    // the POSIX version.
    return got;
}

bool SizeOfFile(int fd, std::uint64_t& size, FileFault& fault) {
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(HandleOf(fd), &length)) {
        fault = SystemFault();
        return false;
    }
    size = static_cast<std::uint64_t>(length.QuadPart);
    return true;
}

}  // namespace zaz
