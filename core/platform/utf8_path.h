#pragma once
// File names are UTF-8 text throughout the program. A std::string given to
// std::filesystem::path or std::ifstream is taken in the system's narrow
// encoding, which on Windows is the ANSI code page, not UTF-8: names with
// umlauts would break there. These two functions are the one crossing
// between the program's names and the system's.
#include <filesystem>
#include <string>

namespace zaz {

// The path named by the UTF-8 text `utf8`. Bytes that are not UTF-8 are
// kept as they are on POSIX systems; on Windows they go through the narrow
// conversion (the name may then not be found, but nothing throws).
std::filesystem::path PathFromUtf8(const std::string& utf8);

// The name of `path` as UTF-8 text, for messages and for storing; a name
// that cannot be converted gives its narrow form.
std::string PathToUtf8(const std::filesystem::path& path);

}  // namespace zaz
