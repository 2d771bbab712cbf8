#include "core/text/translate.h"

#include <libintl.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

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

bool isPlainCLocale(const char* name) {
    return name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
}

// glibc ignores LANGUAGE while LC_MESSAGES is the plain "C" locale, so a
// machine without LANG would never show the catalogs. C.UTF-8 is built into
// glibc and lifts that rule without changing anything else.
void selectMessageLocale() {
    std::setlocale(LC_ALL, "");  // failure leaves the "C" locale, handled below
    if (isPlainCLocale(std::setlocale(LC_MESSAGES, nullptr))) {
        for (const char* name : {"C.UTF-8", "C.utf8"}) {
            if (std::setlocale(LC_MESSAGES, name) != nullptr) break;
        }
    }
    // printf of doubles and number parsing elsewhere expect the decimal point.
    std::setlocale(LC_NUMERIC, "C");
}

}  // namespace

std::string LocaleDirectory(const std::string& programDir) {
    const std::filesystem::path program(programDir);
    std::error_code error;
    if (std::filesystem::is_directory(program / "locale", error))
        return (program / "locale").string();
    const std::filesystem::path installed = program.parent_path() / kInstalledLocale;
    if (std::filesystem::is_directory(installed, error)) return installed.string();
    return (program / "locale").string();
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
    const std::filesystem::path localeDir = LocaleDirectory(programDir);
    for (const auto& entry : std::filesystem::directory_iterator(localeDir, error)) {
        const std::string name = entry.path().filename().string();
        if (!SameLetters(name, language)) continue;
        const auto catalog = entry.path() / "LC_MESSAGES" / (std::string(kTextDomain) + ".mo");
        if (std::filesystem::is_regular_file(catalog, error)) return name;
    }
    return {};
}

std::string LanguageNote(const std::string& programDir, const std::string& language) {
    if (SameLetters(language, kDefaultLanguage) || !CatalogLanguage(programDir, language).empty()) {
        return {};
    }
    return Tr("Für die Sprache %s gibt es keine Übersetzung; die Texte bleiben deutsch.", language);
}

bool UseLanguage(const std::string& programDir, const std::string& language) {
    // "EN" finds the catalog "en"; a language without one falls back to German.
    const std::string catalog = CatalogLanguage(programDir, language);
    const std::string chosen = !catalog.empty()           ? catalog
                               : isLanguageCode(language) ? language
                                                          : kDefaultLanguage;
    selectMessageLocale();
    setenv("LANGUAGE", chosen.c_str(), 1);

    const std::filesystem::path localeDir = LocaleDirectory(programDir);
    bindtextdomain(kTextDomain, localeDir.c_str());
    bind_textdomain_codeset(kTextDomain, "UTF-8");
    // Setting the domain again also invalidates glibc's cache of earlier
    // lookups, so a language switch at run time takes effect at once.
    textdomain(kTextDomain);
    chosenLanguage() = chosen;

    std::error_code error;
    return std::filesystem::is_directory(localeDir, error);
}

std::string CurrentLanguage() { return chosenLanguage(); }

std::string LanguageFromArguments(int argc, char** argv) {
    constexpr std::string_view kOption = "--lang";
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
        std::string_view arg = argv[i];
        if (arg == kOption && i + 1 < argc && argv[i + 1] != nullptr &&
            isLanguageCode(argv[i + 1])) {
            return argv[i + 1];
        }
        if (arg.size() > kOption.size() && arg.starts_with(kOption) && arg[kOption.size()] == '=' &&
            isLanguageCode(arg.substr(kOption.size() + 1))) {
            return std::string(arg.substr(kOption.size() + 1));
        }
    }
    const char* fromEnvironment = std::getenv("ZAZODUR_LANG");
    if (fromEnvironment != nullptr && isLanguageCode(fromEnvironment)) return fromEnvironment;
    return kDefaultLanguage;
}

std::string ProgramDirectory(const char* argv0) {
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error && exe.has_parent_path()) return exe.parent_path().string();

    std::filesystem::path fromArgument = argv0 != nullptr ? argv0 : "";
    if (!fromArgument.has_parent_path()) return ".";
    std::filesystem::path absolute = std::filesystem::absolute(fromArgument, error);
    return (error ? fromArgument : absolute).parent_path().string();
}

std::string Translate(const char* msgid) {
    // An empty msgid would return the catalog header.
    if (msgid == nullptr || *msgid == '\0') return "";
    return dgettext(kTextDomain, msgid);
}

std::string TranslatePlural(const char* msgid, const char* msgidPlural, unsigned long count) {
    if (msgid == nullptr || msgidPlural == nullptr || *msgid == '\0') return "";
    return dngettext(kTextDomain, msgid, msgidPlural, count);
}

}  // namespace zaz
