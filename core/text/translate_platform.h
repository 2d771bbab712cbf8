#pragma once
// What the platform forms of the translation lookup (translate_posix.cpp with
// gettext, translate_windows.cpp with the own catalog reader) share.
#include <string>

namespace zaz {

// The language that UseLanguage selects for `language`: the catalog folder's
// own spelling when there is one, else `language` when it is a language
// code, else the default.
std::string ChosenLanguage(const std::string& programDir, const std::string& language);

// Sets what CurrentLanguage() gives.
void RememberLanguage(const std::string& language);

}  // namespace zaz
