#pragma once
// Reading a whole regular file, with the reason in words when it fails.
#include <cstddef>
#include <string>

#include "core/platform/regular_file.h"

namespace zaz {

// The translated reason of `fault`, e.g. "ist ein Ordner".
std::string FileFaultText(const FileFault& fault);

// Reads a regular file of at most `maxBytes` bytes; a folder, device or FIFO
// is refused without reading from it. `error` is a translated message naming
// the file and why.
bool ReadTextFile(const std::string& path, std::size_t maxBytes, std::string& out,
                  std::string& error);

}  // namespace zaz
