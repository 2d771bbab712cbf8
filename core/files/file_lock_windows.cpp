#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "core/files/file_lock_platform.h"
#include "core/files/system_error_text.h"
#include "core/platform/wide_text.h"
#include "core/text/translate.h"

namespace zaz::file_lock {
namespace {

HANDLE HandleOf(std::intptr_t held) { return reinterpret_cast<HANDLE>(held); }

HANDLE OpenLockFile(const std::wstring& name, DWORD access, DWORD creation) {
    return CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

std::intptr_t Open(const std::string& lockFile, std::string& reason) {
    const std::wstring name = WideFromUtf8(lockFile);
    HANDLE file = OpenLockFile(name, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    const DWORD createError = GetLastError();
    // A lock file that exists but is not ours to write still locks.
    if (file == INVALID_HANDLE_VALUE && createError == ERROR_ACCESS_DENIED) {
        file = OpenLockFile(name, GENERIC_READ, OPEN_EXISTING);
    }
    if (file == INVALID_HANDLE_VALUE) {
        reason = Tr("Sperrdatei %s: %s", lockFile, ErrorText(createError));
        return -1;
    }
    return reinterpret_cast<std::intptr_t>(file);
}

Try TryLock(std::intptr_t file, std::string& reason) {
    // The first byte stands for the whole file (a lock beyond the end of the
    // file is allowed).
    OVERLAPPED range{};
    if (LockFileEx(HandleOf(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                   &range)) {
        return Try::kTaken;
    }
    if (GetLastError() == ERROR_LOCK_VIOLATION) return Try::kBusy;
    reason = LastErrorText();
    return Try::kFailed;
}

// The locked byte cannot be read by a waiter, so the holder is not recorded.
void RecordHolder(std::intptr_t) {}

long HolderPid(std::intptr_t) { return 0; }

void Close(std::intptr_t file) {
    OVERLAPPED range{};
    UnlockFileEx(HandleOf(file), 0, 1, 0, &range);  // fails harmlessly when not locked
    CloseHandle(HandleOf(file));
}

void Pause() { Sleep(20); }

}  // namespace zaz::file_lock
