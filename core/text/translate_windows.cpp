// Windows has no gettext library in this build: the catalogs are read by our
// own reader (mo_catalog.h), from the same folders as on other systems.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

#include "core/platform/utf8_path.h"
#include "core/text/mo_catalog.h"
#include "core/text/translate.h"
#include "core/text/translate_platform.h"

namespace zaz {
namespace {

// Guards activeCatalog: UseLanguage swaps it under this lock while lookups copy it, so a lookup
// running during a language switch keeps the old catalog alive until it returns.
std::mutex catalogMutex;
std::shared_ptr<const MoCatalog> activeCatalog;

// Hands back a copy of the pointer taken under the lock, so the lookup itself runs without holding
// the mutex.
std::shared_ptr<const MoCatalog> Catalog() {
    std::lock_guard lock(catalogMutex);
    return activeCatalog;
}

// The catalog of the folder that ChosenLanguage found; none for German.
std::shared_ptr<const MoCatalog> LoadCatalog(const std::string& programDir,
                                             const std::string& folder) {
    const std::filesystem::path file = PathFromUtf8(LocaleDirectory(programDir)) /
                                       PathFromUtf8(folder) / "LC_MESSAGES" /
                                       (std::string(kTextDomain) + ".mo");
    // Any failure to load gives nullptr, and the lookups then return the German source texts.
    auto catalog = std::make_shared<MoCatalog>();
    if (catalog->load(PathToUtf8(file))) return catalog;
    return nullptr;
}

}  // namespace

bool UseLanguage(const std::string& programDir, const std::string& language) {
    const std::string chosen = ChosenLanguage(programDir, language);
    // Loaded before taking the lock, so reading the file does not hold up lookups on other
    // threads.
    std::shared_ptr<const MoCatalog> catalog = LoadCatalog(programDir, chosen);
    {
        std::lock_guard lock(catalogMutex);
        activeCatalog = std::move(catalog);
    }
    RememberLanguage(chosen);

    std::error_code error;
    // Reports only whether the catalog folder exists, not whether a catalog was loaded.
    return std::filesystem::is_directory(PathFromUtf8(LocaleDirectory(programDir)), error);
}

std::string ProgramDirectory(const char* argv0) {
    // Starts at MAX_PATH and doubles; a result equal to the buffer size means the name was cut
    // short.
    std::wstring name(MAX_PATH, L'\0');
    while (true) {
        const DWORD length =
            GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        // The call failed; argv0 is used instead.
        if (length == 0) break;
        if (length < name.size()) {
            name.resize(length);
            return PathToUtf8(std::filesystem::path(name).parent_path());
        }
        if (name.size() >= 32768) break;  // the longest path Windows knows
        name.resize(name.size() * 2);
    }
    std::error_code error;
    const std::filesystem::path fromArgument = PathFromUtf8(argv0 != nullptr ? argv0 : "");
    // A bare program name such as "zazodur" has no folder part, so the current folder is used.
    if (!fromArgument.has_parent_path()) return ".";
    const std::filesystem::path absolute = std::filesystem::absolute(fromArgument, error);
    return PathToUtf8((error ? fromArgument : absolute).parent_path());
}

std::string Translate(const char* msgid) {
    if (msgid == nullptr || *msgid == '\0') return "";
    const auto catalog = Catalog();
    return catalog ? catalog->translate(msgid) : std::string(msgid);
}

std::string TranslatePlural(const char* msgid, const char* msgidPlural, unsigned long count) {
    if (msgid == nullptr || msgidPlural == nullptr || *msgid == '\0') return "";
    const auto catalog = Catalog();
    // Without a catalog this mirrors ngettext: msgid only for a count of exactly 1, so 0 and 2
    // both take msgidPlural.
    return catalog ? catalog->translatePlural(msgid, msgidPlural, count)
                   : std::string(count == 1 ? msgid : msgidPlural);
}

}  // namespace zaz
