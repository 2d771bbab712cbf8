/*
 * Picks the state folder from the XDG_STATE_HOME and HOME environment variables.
 */
#include <cstdlib>
#include <filesystem>

#include "core/platform/user_folders.h"

namespace zaz {

std::string UserStateFolder() {
    // A relative or empty XDG_STATE_HOME is ignored, and ~/.local/state is used instead.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/') return state;
    if (const char* home = std::getenv("HOME"); home && *home) {
        return (std::filesystem::path(home) / ".local" / "state").string();
    }
    return {};
}

}  // namespace zaz
