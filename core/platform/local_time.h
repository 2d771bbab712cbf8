#pragma once
// The local calendar time of a moment, thread-safe on every platform.
#include <ctime>

namespace zaz {

// False (and `out` zeroed) when the moment cannot be converted.
bool LocalTime(std::time_t moment, std::tm& out);

}  // namespace zaz
