/*
 * Takes random bytes from the kernel's getrandom and the login name from the password database of
 * the effective user.
 */
#include <pwd.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "core/platform/run_ids.h"
#include "core/platform/run_ids_platform.h"

namespace zaz {

bool SystemRandomBytes(void* buffer, std::size_t size) {
    auto* at = static_cast<std::uint8_t*>(buffer);
    while (size > 0) {
        // getrandom may return fewer bytes than asked, so the loop goes on from where it stopped.
        const ssize_t n = getrandom(at, size, 0);
        if (n < 0 && errno == EINTR) continue;
        // A return of 0 is treated as failure so the loop cannot spin without progress.
        if (n <= 0) return false;
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string LoginName() {
    // The effective user's entry is tried first, then $USER, then an empty name.
    if (const passwd* user = getpwuid(geteuid()); user && user->pw_name) return user->pw_name;
    const char* name = std::getenv("USER");
    return name ? name : "";
}

}  // namespace zaz
