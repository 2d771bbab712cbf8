#pragma once
// What the platform forms of the translation lookup (translate_posix.cpp with
// gettext, translate_windows.cpp with the own catalog reader) share.
#include <string>

namespace zaz {

// The language that UseLanguage selects for `language`: the catalog folder
// (in its own spelling) of the language with its territory, else of the
// language alone, else the default (German).
std::string ChosenLanguage(const std::string& programDir, const std::string& language);

// Sets what CurrentLanguage() gives.
void RememberLanguage(const std::string& language);

}  // namespace zaz
