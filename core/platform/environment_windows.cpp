#include <stdlib.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "core/platform/environment.h"
#include "core/platform/wide_text.h"

namespace zaz {

std::optional<std::string> EnvironmentValue(const char* name) {
    const wchar_t* value = ::_wgetenv(WideFromUtf8(name).c_str());
    if (value == nullptr) return std::nullopt;
    return Utf8FromWide(value);
}

// _wputenv_s changes the C runtime's copy and the process environment both,
// so getenv and programs started later see the same value.
bool SetEnvironmentValue(const char* name, const std::string& value) {
    return ::_wputenv_s(WideFromUtf8(name).c_str(), WideFromUtf8(value).c_str()) == 0;
}

bool RemoveEnvironmentValue(const char* name) {
    return ::_wputenv_s(WideFromUtf8(name).c_str(), L"") == 0;
}

}  // namespace zaz
