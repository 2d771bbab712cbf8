#pragma once
// The folders where this user's programs keep their own files.
#include <string>

namespace zaz {

// The user's folder for data a program keeps between runs, as UTF-8:
// "$XDG_STATE_HOME" when it is an absolute path, else "~/.local/state"; on
// Windows "%LOCALAPPDATA%" when absolute, else the system's known folder.
// Empty when none can be found.
std::string UserStateFolder();

}  // namespace zaz
