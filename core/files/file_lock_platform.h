#pragma once
// The calls that file_lock_posix.cpp and file_lock_windows.cpp provide to the
// wait in file_lock.cpp. A lock file is held as an intptr_t: the descriptor
// or the handle, -1 for none.
#include <cstdint>
#include <string>

namespace zaz::file_lock {

// Opens or creates the lock file; -1 with a translated `reason`.
std::intptr_t Open(const std::string& lockFile, std::string& reason);
enum class Try { kTaken, kBusy, kFailed };
// One attempt that does not wait; `reason` for kFailed.
Try TryLock(std::intptr_t file, std::string& reason);
// Notes this process as the holder, where the platform lets a waiter read it.
void RecordHolder(std::intptr_t file);
// The holder's process id as the lock file records it, 0 when unknown.
long HolderPid(std::intptr_t file);
void Close(std::intptr_t file);
// A short pause between two attempts.
void Pause();

}  // namespace zaz::file_lock
