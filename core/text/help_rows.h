#pragma once
// The rows of a program's --help: an option or name on the left, its text
// lined up on the right. The rows that the window and the command line share
// have their words here, once.
#include <cstddef>
#include <string>
#include <string_view>

#include "core/text/translate.h"

namespace zaz {

struct HelpRow {
    const char* left;
    const char* text;  // German, looked up at print time
};

// "  LEFT  TEXT\n" with TEXT translated and starting `width` columns after
// the indent. A left column that leaves less than two blanks gets a line of
// its own, so the text never runs into it (and man page tools, which split
// at two blanks, see where it begins).
std::string HelpRowText(std::string_view left, const char* text, std::size_t width);

// As HelpRowText with `text` translated (and formatted) already, its lines
// kept within `lineWidth` columns: they break between words and go on under
// the text's start (a word longer than the room stays whole).
std::string HelpRowLines(std::string_view left, std::string_view text, std::size_t width,
                         std::size_t lineWidth);

inline constexpr HelpRow kLanguageHelpRow = {"--lang LANG",
                                             N_("Sprache der Texte: de (Vorgabe) oder en")};
inline constexpr HelpRow kLanguageVariableHelpRow = {"ZAZODUR_LANG",
                                                     N_("Sprache der Texte, wenn --lang fehlt")};
inline constexpr HelpRow kHelpHelpRow = {"--help", N_("diese Hilfe")};
inline constexpr HelpRow kVersionHelpRow = {"--version", N_("die Version")};

}  // namespace zaz
