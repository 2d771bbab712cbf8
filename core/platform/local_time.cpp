/*
 * Wraps the reentrant local-time call of each platform behind one boolean result.
 */
#include "core/platform/local_time.h"

namespace zaz {

bool LocalTime(std::time_t moment, std::tm& out) {
#ifdef _WIN32
    const bool ok = localtime_s(&out, &moment) == 0;
#else
    const bool ok = localtime_r(&moment, &out) != nullptr;
#endif
    // Zeroing on failure means a caller never reads a half-filled tm.
    if (!ok) out = std::tm{};
    return ok;
}

}  // namespace zaz
