/*
 * Reads the POSIX host name into a fixed buffer.
 */
#include <unistd.h>

#include <array>

#include "core/platform/host_name.h"

namespace zaz {

std::string HostName() {
    std::array<char, 256> name{};
    // Passing one byte less than the array keeps its last zero, so a name cut short still ends.
    if (gethostname(name.data(), name.size() - 1) != 0) return {};
    return name.data();
}

}  // namespace zaz
