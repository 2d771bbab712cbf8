#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h:
#include <knownfolders.h>
#include <shlobj.h>

#include <filesystem>

#include "core/platform/utf8_path.h"
#include "core/platform/environment.h"
#include "core/platform/user_folders.h"

namespace zaz {

// %LOCALAPPDATA% (which a test or a portable setup may point elsewhere),
// else the system's known folder.
std::string UserStateFolder() {
    if (const auto value = EnvironmentValue("LOCALAPPDATA"); value && !value->empty()) {
        const std::filesystem::path folder = PathFromUtf8(*value);
        if (folder.is_absolute()) return *value;
    }
    PWSTR known = nullptr;
    std::filesystem::path folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known)) && known) {
        folder = known;
    }
    CoTaskMemFree(known);
    return PathToUtf8(folder);
}

}  // namespace zaz
