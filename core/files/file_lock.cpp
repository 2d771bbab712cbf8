#include "core/files/file_lock.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "core/files/file_lock_platform.h"
#include "core/platform/environment.h"

namespace zaz {

namespace {

// The longest bound a wait compares with the wall clock's own ticks without
// overflowing (about 292 years): a larger one would wrap into "at once".
constexpr std::chrono::milliseconds kLongestBound =
    std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::duration::max());

}  // namespace

std::chrono::milliseconds LockWaitBoundFromEnvironment() {
    const std::optional<std::string> text = EnvironmentValue("ZAZODUR_TEST_LOCK_WAIT_MS");
    if (!text || text->empty()) return LockWait::kDefaultBound;
    char* end = nullptr;
    // Past the range of long long strtoll gives its largest value, clamped below.
    const long long ms = std::strtoll(text->c_str(), &end, 10);
    if (ms < 0 || *end != '\0') return LockWait::kDefaultBound;
    return std::min(std::chrono::milliseconds(ms), kLongestBound);
}

LockOutcome FileLock::take(const std::string& lockFile, const LockWait& wait, std::string& reason,
                           int& signal) {
    signal = 0;
    held_ = file_lock::Open(lockFile, reason);
    if (held_ == -1) return LockOutcome::kFailed;
    // The wall clock: a holder in another process does not run on ours.
    const auto start = std::chrono::steady_clock::now();
    const std::chrono::milliseconds bound = std::min(wait.bound, kLongestBound);
    const std::chrono::milliseconds notice = std::min(wait.notice, kLongestBound);
    bool noticed = false;
    for (;;) {
        switch (file_lock::TryLock(held_, reason)) {
            case file_lock::Try::kTaken:
                file_lock::RecordHolder(held_);
                return LockOutcome::kTaken;
            case file_lock::Try::kFailed:
                reason = lockFile + ": " + reason;
                return LockOutcome::kFailed;
            case file_lock::Try::kBusy:
                break;
        }
        if (wait.stopSignal) {
            signal = wait.stopSignal();
            if (signal != 0) return LockOutcome::kStopped;
        }
        const auto waited = std::chrono::steady_clock::now() - start;
        if (waited >= bound) return LockOutcome::kTimedOut;
        if (!noticed && waited >= notice) {
            noticed = true;
            if (wait.onLongWait) wait.onLongWait(file_lock::HolderPid(held_));
        }
        file_lock::Pause();
    }
}

FileLock::~FileLock() {
    if (held_ != -1) file_lock::Close(held_);
}

}  // namespace zaz
