#pragma once
// What the platform forms of the atomic file replace share.
#include <string>

namespace zaz {

// The name (without folder) of the next temporary file to try.
std::string NextTemporaryName();

}  // namespace zaz
