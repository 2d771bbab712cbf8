#pragma once
// An exclusive lock on a file beside the bench file, held while the bench's
// memory is written back, so that runs at the same time take turns.
#include <cstdint>
#include <string>

namespace zaz {

class BenchLock {
public:
    BenchLock() = default;
    ~BenchLock();
    BenchLock(const BenchLock&) = delete;
    BenchLock& operator=(const BenchLock&) = delete;

    // Opens (creating it when missing) the lock file named by UTF-8
    // `lockFile` and waits until this run holds it. False with a translated
    // `reason` when it cannot be opened or locked.
    bool take(const std::string& lockFile, std::string& reason);

private:
    std::intptr_t held_ = -1;  // the descriptor or handle of the lock file
};

}  // namespace zaz
