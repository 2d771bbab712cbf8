#include "core/text/help_rows.h"

namespace zaz {

std::string HelpRowText(std::string_view left, const char* text, std::size_t width) {
    std::string row = "  ";
    row += left;
    if (left.size() + 1 >= width)
        row += "\n  " + std::string(width, ' ');
    else
        row += std::string(width - left.size(), ' ');
    return row + Tr(text) + '\n';
}

}  // namespace zaz
