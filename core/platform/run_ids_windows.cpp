/*
 * Takes random bytes from BCryptGenRandom and the user name from GetUserNameW, the name converted
 * to UTF-8.
 */
#include <windows.h>
// After windows.h:
#include <bcrypt.h>

#include <array>

#include "core/platform/run_ids.h"
#include "core/platform/run_ids_platform.h"
#include "core/platform/wide_text.h"

namespace zaz {

bool SystemRandomBytes(void* buffer, std::size_t size) {
    // A null algorithm handle together with the system-preferred flag uses the default random
    // generator; 0 is STATUS_SUCCESS.
    return BCryptGenRandom(nullptr, static_cast<PUCHAR>(buffer), static_cast<ULONG>(size),
                           BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
}

std::string LoginName() {
    std::array<wchar_t, 257> name{};
    DWORD size = static_cast<DWORD>(name.size());
    // After success `size` counts the terminating zero as well, so one is taken off before
    // converting.
    if (!GetUserNameW(name.data(), &size) || size == 0) return {};
    return Utf8FromWide(std::wstring(name.data(), size - 1));
}

}  // namespace zaz
