#pragma once
// A log of records, one line each, that several processes append to at
// once: each record is written whole under an exclusive lock on the file,
// in one write, and flushed to disk before the lock is released. The file
// is never truncated or rewritten. A line cut short by a killed process
// stays as it is; the next record starts on a new line after it.
#include <string>

namespace zaz {

// Opens (creating it and its folder when missing) `path` for appending and
// closes it again, so a run learns before its work that it can keep its
// records. False with `error` (a sentence naming the file) otherwise.
bool CheckRecordLog(const std::string& path, std::string& error);

// Appends `line` (without its line end) and a line end. False with `error`
// when the file cannot be opened, locked or written.
bool AppendRecord(const std::string& path, const std::string& line, std::string& error);

}  // namespace zaz
