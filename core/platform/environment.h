#pragma once
// Environment variables as UTF-8 text on every platform (on Windows the
// narrow getenv gives the ANSI code page, which breaks a user folder such as
// C:\Users\Jörg).
#include <optional>
#include <string>

namespace zaz {

// The value of `name`, or nothing when it is not set.
std::optional<std::string> EnvironmentValue(const char* name);
// Sets `name` for this process and the programs it starts. On Windows an
// empty value removes the variable, as the system has no empty ones.
bool SetEnvironmentValue(const char* name, const std::string& value);
bool RemoveEnvironmentValue(const char* name);

}  // namespace zaz
