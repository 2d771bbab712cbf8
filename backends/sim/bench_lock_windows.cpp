#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "backends/sim/bench_lock.h"
#include "core/platform/system_error_text.h"
#include "core/platform/wide_text.h"
#include "core/text/translate.h"

namespace zaz {
namespace {

HANDLE HandleOf(std::intptr_t held) { return reinterpret_cast<HANDLE>(held); }

HANDLE OpenLockFile(const std::wstring& name, DWORD access, DWORD creation) {
    return CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

bool BenchLock::take(const std::string& lockFile, std::string& reason) {
    const std::wstring name = WideFromUtf8(lockFile);
    HANDLE file = OpenLockFile(name, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    const DWORD createError = GetLastError();
    // A lock file that exists but is not ours to write still locks.
    if (file == INVALID_HANDLE_VALUE && createError == ERROR_ACCESS_DENIED) {
        file = OpenLockFile(name, GENERIC_READ, OPEN_EXISTING);
    }
    if (file == INVALID_HANDLE_VALUE) {
        reason = Tr("Sperrdatei %s: %s", lockFile, ErrorText(createError));
        return false;
    }
    held_ = reinterpret_cast<std::intptr_t>(file);
    // The first byte stands for the whole file; the call waits until it is
    // free (a lock beyond the end of the file is allowed).
    OVERLAPPED range{};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &range)) {
        reason = lockFile + ": " + LastErrorText();
        return false;
    }
    return true;
}

BenchLock::~BenchLock() {
    if (held_ == -1) return;
    OVERLAPPED range{};
    UnlockFileEx(HandleOf(held_), 0, 1, 0, &range);  // fails harmlessly when not locked
    CloseHandle(HandleOf(held_));
}

}  // namespace zaz
