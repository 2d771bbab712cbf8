#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "core/files/record_log_platform.h"
#include "core/files/system_error_text.h"
#include "core/platform/wide_text.h"
#include "core/text/translate.h"

namespace zaz::record_log {

namespace {

struct OwnedHandle {
    HANDLE handle = INVALID_HANDLE_VALUE;
    ~OwnedHandle() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
};

bool EndsInsideLine(HANDLE file) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size) || size.QuadPart == 0) return false;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>((size.QuadPart - 1) & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>((size.QuadPart - 1) >> 32);
    char last = '\n';
    DWORD read = 0;
    return ReadFile(file, &last, 1, &read, &at) && read == 1 && last != '\n';
}

}  // namespace

bool AppendLocked(const std::string& path, const std::string& text, std::string& reason) {
    OwnedHandle file;
    // Read access for the last byte; other processes may open it meanwhile
    // and wait for the lock below.
    file.handle = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file.handle == INVALID_HANDLE_VALUE) {
        reason = LastErrorText();
        return false;
    }
    // Only a file on a disk keeps records: a device such as NUL or a pipe
    // would swallow them.
    if (GetFileType(file.handle) != FILE_TYPE_DISK) {
        reason = Tr("ist keine gewöhnliche Datei");
        return false;
    }
    // One byte far past any end as the lock: every writer locks the same
    // range, and readers of the records are never blocked.
    OVERLAPPED range{};
    range.Offset = 0xFFFFFFFE;
    range.OffsetHigh = 0x7FFFFFFF;
    if (!LockFileEx(file.handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &range)) {
        reason = LastErrorText();
        return false;
    }
    bool ok = true;
    if (!text.empty()) {
        const std::string whole = EndsInsideLine(file.handle) ? '\n' + text : text;
        LARGE_INTEGER end{};
        DWORD written = 0;
        ok = SetFilePointerEx(file.handle, end, nullptr, FILE_END) &&
             WriteFile(file.handle, whole.data(), static_cast<DWORD>(whole.size()), &written,
                       nullptr) &&
             written == whole.size() && FlushFileBuffers(file.handle);
        if (!ok) reason = LastErrorText();
    }
    UnlockFileEx(file.handle, 0, 1, 0, &range);
    return ok;
}

}  // namespace zaz::record_log
