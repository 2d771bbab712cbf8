#pragma once
// The system's side of the record log: record_log_posix.cpp and
// record_log_windows.cpp.
#include <string>

namespace zaz::record_log {

// Opens `path` for appending (created when missing), locks it exclusively,
// and when `text` is not empty writes it in one call, preceded by a line
// end when the file's last byte is not one; then flushes to disk. An empty
// `text` only proves that the file opens for appending. False with the
// system's `reason`.
bool AppendLocked(const std::string& path, const std::string& text, std::string& reason);

}  // namespace zaz::record_log
