/*
 * Windows versions of the descriptor calls: the file is opened as a system handle, checked to be a
 * file on disk and not a folder, then wrapped in a C runtime descriptor so the shared code can use
 * it like a POSIX one.
 */
#include <fcntl.h>
#include <io.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "core/files/regular_file.h"
#include "core/platform/system_error_text.h"
#include "core/platform/wide_text.h"
#include "core/text/translate.h"

namespace zaz {
namespace {

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

}  // namespace

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::_close(fd_);  // closes the system handle as well
}

int OpenRegularFile(const std::string& path, std::string& reason) {
    // Others may go on reading, writing, renaming or deleting it meanwhile,
    // as on POSIX systems. FILE_FLAG_BACKUP_SEMANTICS opens a folder too, so
    // that it is told apart from a missing file.
    const HANDLE file = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        reason = LastErrorText();
        return -1;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const DWORD type = GetFileType(file);
    // GetFileInformationByHandle runs only for disk files; any other type, or a failed query,
    // counts as not a regular file.
    const bool known = type == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info);
    if (!known || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        reason = known ? Tr("ist ein Ordner") : Tr("ist keine gewöhnliche Datei");
        CloseHandle(file);
        return -1;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    // No descriptor owns the handle yet, so it is closed here and the negative value is returned.
    if (fd < 0) {
        reason = Tr("zu viele offene Dateien");
        CloseHandle(file);
    }
    return fd;
}

std::int64_t ReadFromFile(int fd, char* buffer, std::size_t size, std::string& reason) {
    // ReadFile takes a DWORD count, so a request is cut to 1 GiB: asking for 4 GiB reads at most
    // 1073741824 bytes, and the caller's loop reads the rest.
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(HandleOf(fd), buffer, chunk, &got, nullptr)) {
        reason = LastErrorText();
        return -1;
    }
    return got;
}

bool SizeOfFile(int fd, std::uint64_t& size, std::string& reason) {
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(HandleOf(fd), &length)) {
        reason = LastErrorText();
        return false;
    }
    size = static_cast<std::uint64_t>(length.QuadPart);
    return true;
}

}  // namespace zaz
