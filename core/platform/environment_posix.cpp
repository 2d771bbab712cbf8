/*
 * Reads and writes this process's environment, handing the values through as raw bytes that the
 * program takes as UTF-8.
 */
#include <cstdlib>

#include "core/platform/environment.h"

namespace zaz {

std::optional<std::string> EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    // The value is copied at once, since a later setenv or unsetenv may change the storage getenv
    // points to.
    return std::string(value);
}

bool SetEnvironmentValue(const char* name, const std::string& value) {
    // An overwrite flag of 1 replaces a value that is already set.
    return ::setenv(name, value.c_str(), 1) == 0;
}

bool RemoveEnvironmentValue(const char* name) { return ::unsetenv(name) == 0; }

}  // namespace zaz
