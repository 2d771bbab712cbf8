#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h:
#include <knownfolders.h>
#include <shlobj.h>

#include <filesystem>

#include "backends/sim/bench_keep.h"
#include "backends/sim/bench_lock.h"
#include "core/text/translate.h"
#include "core/util/environment.h"
#include "core/util/system_error_text.h"
#include "core/util/utf8_path.h"
#include "core/util/wide_text.h"

namespace zaz {
namespace {

HANDLE HandleOf(std::intptr_t held) { return reinterpret_cast<HANDLE>(held); }

HANDLE OpenLockFile(const std::wstring& name, DWORD access, DWORD creation) {
    return CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The user's local application-data folder: %LOCALAPPDATA% (which a test or
// a portable setup may point elsewhere), else the system's known folder.
std::filesystem::path LocalAppData() {
    if (const auto value = EnvironmentValue("LOCALAPPDATA"); value && !value->empty()) {
        const std::filesystem::path folder = PathFromUtf8(*value);
        if (folder.is_absolute()) return folder;
    }
    PWSTR known = nullptr;
    std::filesystem::path folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known)) && known) {
        folder = known;
    }
    CoTaskMemFree(known);
    return folder;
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

std::string DefaultBenchStateFile() {
    const std::filesystem::path folder = LocalAppData();
    if (folder.empty()) return {};
    return PathToUtf8(folder / "zazodur" / "bench.ini");
}

}  // namespace zaz
