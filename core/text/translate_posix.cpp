#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/text/translate.h"
#include "core/text/translate_platform.h"

namespace zaz {
namespace {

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

bool UseLanguage(const std::string& programDir, const std::string& language) {
    const std::string chosen = ChosenLanguage(programDir, language);
    selectMessageLocale();
    setenv("LANGUAGE", chosen.c_str(), 1);

    const std::filesystem::path localeDir = LocaleDirectory(programDir);
    bindtextdomain(kTextDomain, localeDir.c_str());
    bind_textdomain_codeset(kTextDomain, "UTF-8");
    // Setting the domain again also invalidates glibc's cache of earlier
    // lookups, so a language switch at run time takes effect at once.
    textdomain(kTextDomain);
    RememberLanguage(chosen);

    std::error_code error;
    return std::filesystem::is_directory(localeDir, error);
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
