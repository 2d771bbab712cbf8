#pragma once
// An exclusive lock on a file, taken with a bounded wait on the wall clock:
// runs that share a file take turns, and a holder that was stopped (Ctrl-Z)
// or hangs cannot make the others wait for ever. A wait says once, after a
// while, that another run holds the lock, and ends early when the caller's
// stop check says so (a signal).
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace zaz {

struct LockWait {
    static constexpr std::chrono::milliseconds kDefaultBound{30'000};
    static constexpr std::chrono::milliseconds kDefaultNotice{1'000};

    std::chrono::milliseconds bound = kDefaultBound;    // the longest wait
    std::chrono::milliseconds notice = kDefaultNotice;  // when onLongWait is called
    // Called once when the lock is still held after `notice`, with the holder's
    // process id when the lock file records one (0 otherwise).
    std::function<void(long holderPid)> onLongWait;
    // Asked while waiting; a signal number other than 0 ends the wait.
    std::function<int()> stopSignal;
};

// The bound of a wait as a test sets it: ZAZODUR_TEST_LOCK_WAIT_MS (whole
// milliseconds, a larger number than the wall clock holds taken as its
// largest), else LockWait::kDefaultBound.
std::chrono::milliseconds LockWaitBoundFromEnvironment();

enum class LockOutcome {
    kTaken,
    kFailed,    // the lock file cannot be opened or locked; `reason` says why
    kTimedOut,  // still held by another after the bound
    kStopped,   // the stop check gave a signal
};

class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Opens (creating it when missing) the lock file named by UTF-8
    // `lockFile` and waits until this process holds it, as `wait` bounds it.
    // On POSIX the holder writes its process id into the lock file, so that
    // a waiter can name it; a lock file that is not ours to write still
    // locks, without the id. `reason` is set (translated) for kFailed;
    // `signal` for kStopped.
    LockOutcome take(const std::string& lockFile, const LockWait& wait, std::string& reason,
                     int& signal);

private:
    std::intptr_t held_ = -1;  // the descriptor or handle of the lock file
};

}  // namespace zaz
