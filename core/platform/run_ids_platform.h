#pragma once
// What run_ids.cpp asks of the system (run_ids_posix.cpp, run_ids_windows.cpp).
#include <cstddef>

namespace zaz {

// Fills `buffer` from the system's random source; false when it fails.
bool SystemRandomBytes(void* buffer, std::size_t size);

}  // namespace zaz
