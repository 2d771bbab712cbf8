#pragma once
// Translation lookup in the GNU gettext catalogs of the text domain "default"
// (locale/<lang>/LC_MESSAGES/default.mo beside the program) and safe
// printf-style formatting of the translated text.
//
// Source texts are German. Mark texts for extraction with N_() where they are
// only named, and look them up with Translate() or Tr().
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#define N_(text) text

namespace zaz {

inline constexpr const char* kTextDomain = "default";
inline constexpr const char* kDefaultLanguage = "de";

// Where an installed program keeps its catalogs, relative to the folder
// above its bin folder. A folder of its own: a catalog named "default.mo" in
// the shared share/locale would clash with other programs.
inline constexpr const char* kInstalledLocale = "share/zazodur/locale";

// The catalog folder for a program in `programDir`: "locale" beside it (the
// build tree), else <programDir>/../share/zazodur/locale (an installation in
// any prefix); "locale" beside it when neither exists.
std::string LocaleDirectory(const std::string& programDir);

// Binds the text domain to LocaleDirectory(programDir) with UTF-8 output and
// selects `language` ("de", "en", ...). Works whatever the system locale is.
// Returns false when the catalog folder does not exist (texts then stay
// German).
bool UseLanguage(const std::string& programDir, const std::string& language);

// The folder name of the catalog for `language` under LocaleDirectory,
// matched without regard to case ("EN" gives "en"); empty when there is none.
std::string CatalogLanguage(const std::string& programDir, const std::string& language);

// The line to show once on standard error when `language` asked for another
// language than German and German results, since neither the language with
// its territory nor the language alone has a catalog (in German then, the
// texts' own language); empty otherwise.
std::string LanguageNote(const std::string& programDir, const std::string& language);

// The language chosen by the last UseLanguage (default "de").
std::string CurrentLanguage();

// Language requested by `--lang LANG` / `--lang=LANG` in argv, else by the
// environment variable ZAZODUR_LANG (empty counts as unset), else "de". As
// given, also when it is no language code; UseLanguage accepts only codes.
std::string LanguageFromArguments(int argc, char** argv);

// Folder of the running executable (for the "locale" folder beside it).
std::string ProgramDirectory(const char* argv0);

// Looks `msgid` up in the catalog of the chosen language.
std::string Translate(const char* msgid);

// The form of a counted text for `count`, chosen by the catalog's
// Plural-Forms rule; without a translation `msgid` for 1 and `msgidPlural`
// otherwise, as ngettext does.
std::string TranslatePlural(const char* msgid, const char* msgidPlural, unsigned long count);

// One printf argument.
using FormatArg = std::variant<std::int64_t, std::uint64_t, double, std::string>;

// Formats `format` printf-style with `args`. When the conversions of `format`
// do not match the arguments (count or kind), formats `fallback` instead;
// when that does not match either, returns `fallback` unformatted. Never
// reads past the arguments.
std::string FormatSafe(const std::string& format, const std::string& fallback,
                       const std::vector<FormatArg>& args);

namespace detail {
inline FormatArg ToArg(const std::string& v) { return v; }
inline FormatArg ToArg(const char* v) { return std::string(v ? v : ""); }
inline FormatArg ToArg(std::string_view v) { return std::string(v); }
inline FormatArg ToArg(double v) { return v; }
template <class T>
FormatArg ToArg(T v) requires std::is_integral_v<T> {
    if constexpr (std::is_signed_v<T>)
        return static_cast<std::int64_t>(v);
    else
        return static_cast<std::uint64_t>(v);
}
}  // namespace detail

// Translate, then format: Tr("%d Ports gefunden:", n).
template <class... Args>
std::string Tr(const char* msgid, Args&&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return Translate(msgid);
    } else {
        return FormatSafe(Translate(msgid), msgid, {detail::ToArg(args)...});
    }
}

// Translate the form for `count`, then format: the count is usually the
// first argument as well. TrN("%d Port", "%d Ports", n, n).
template <class... Args>
std::string TrN(const char* msgid, const char* msgidPlural, unsigned long count, Args&&... args) {
    const char* fallback = count == 1 ? msgid : msgidPlural;
    return FormatSafe(TranslatePlural(msgid, msgidPlural, count), fallback,
                      {detail::ToArg(args)...});
}

// Format directly, without translation (byte dumps, read-outs).
template <class... Args>
std::string Format(const char* format, Args&&... args) {
    return FormatSafe(format, format, {detail::ToArg(args)...});
}

}  // namespace zaz
