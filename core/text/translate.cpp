#include "core/text/translate.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/platform/utf8_path.h"
#include "core/text/translate_platform.h"

namespace zaz {
namespace {

std::string& chosenLanguage() {
    static std::string language = kDefaultLanguage;
    return language;
}

// Language codes such as "de", "en", "pt_BR" or "sr@latin"; anything else
// (a path, a list with ':') is not accepted from the command line.
bool isLanguageCode(std::string_view code) {
    if (code.empty() || code.size() > 32) return false;
    for (char c : code) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-' || c == '@' || c == '.';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

std::string LocaleDirectory(const std::string& programDir) {
    const std::filesystem::path program = PathFromUtf8(programDir);
    std::error_code error;
    if (std::filesystem::is_directory(program / "locale", error))
        return PathToUtf8(program / "locale");
    const std::filesystem::path installed = program.parent_path() / kInstalledLocale;
    if (std::filesystem::is_directory(installed, error)) return PathToUtf8(installed);
    return PathToUtf8(program / "locale");
}

namespace {

bool SameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::string CatalogLanguage(const std::string& programDir, const std::string& language) {
    if (!isLanguageCode(language)) return {};
    std::error_code error;
    const std::filesystem::path localeDir = PathFromUtf8(LocaleDirectory(programDir));
    for (const auto& entry : std::filesystem::directory_iterator(localeDir, error)) {
        const std::string name = PathToUtf8(entry.path().filename());
        if (!SameLetters(name, language)) continue;
        const auto catalog = entry.path() / "LC_MESSAGES" / (std::string(kTextDomain) + ".mo");
        if (std::filesystem::is_regular_file(catalog, error)) return name;
    }
    return {};
}

namespace {

// The one fallback chain, the same on every platform: the language with its
// territory ("en_GB" from "en_GB.UTF-8@euro"), then the language alone
// ("en"); German when neither has a catalog. Nothing for a text that is no
// language code (a path, a list with ':').
std::vector<std::string> LanguageChain(const std::string& language) {
    if (!isLanguageCode(language)) return {};
    const std::string withTerritory = language.substr(0, language.find_first_of("@."));
    const std::string alone = withTerritory.substr(0, withTerritory.find_first_of("_-"));
    std::vector<std::string> chain = {withTerritory};
    if (alone != withTerritory) chain.push_back(alone);
    return chain;
}

// Whether `language` asks for German ("de", "de_AT.UTF-8").
bool AsksForGerman(const std::string& language) {
    const std::vector<std::string> chain = LanguageChain(language);
    return !chain.empty() && SameLetters(chain.back(), kDefaultLanguage);
}

}  // namespace

std::string ChosenLanguage(const std::string& programDir, const std::string& language) {
    for (const std::string& candidate : LanguageChain(language)) {
        // "EN" finds the catalog "en".
        if (std::string catalog = CatalogLanguage(programDir, candidate); !catalog.empty()) {
            return catalog;
        }
    }
    return kDefaultLanguage;
}

std::string LanguageNote(const std::string& programDir, const std::string& language) {
    if (AsksForGerman(language) ||
        !SameLetters(ChosenLanguage(programDir, language), kDefaultLanguage)) {
        return {};
    }
    return Tr("Für die Sprache %s gibt es keine Übersetzung; die Texte bleiben deutsch.", language);
}

void RememberLanguage(const std::string& language) { chosenLanguage() = language; }

std::string CurrentLanguage() { return chosenLanguage(); }

// The language as asked for, even when it is no language code: the chain
// then gives German, and the note names what was asked. An empty value counts
// as none (the option parsers refuse an empty --lang=).
std::string LanguageFromArguments(int argc, char** argv) {
    constexpr std::string_view kOption = "--lang";
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
        std::string_view arg = argv[i];
        if (arg == kOption && i + 1 < argc && argv[i + 1] != nullptr && *argv[i + 1] != '\0') {
            return argv[i + 1];
        }
        if (arg.size() > kOption.size() + 1 && arg.starts_with(kOption) &&
            arg[kOption.size()] == '=') {
            return std::string(arg.substr(kOption.size() + 1));
        }
    }
    const char* fromEnvironment = std::getenv("ZAZODUR_LANG");
    if (fromEnvironment != nullptr && *fromEnvironment != '\0') return fromEnvironment;
    return kDefaultLanguage;
}

}  // namespace zaz
