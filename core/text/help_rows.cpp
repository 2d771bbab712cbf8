/*
 * Builds the indented two-column rows of a help text. Both entry points start from LeftColumn,
 * which pads the left part up to the text column or moves the text onto a new line. HelpRowText
 * appends one translated line. HelpRowLines wraps already translated text at blanks, counting
 * columns as UTF-8 characters.
 */
#include "core/text/help_rows.h"

#include <algorithm>
#include <vector>

namespace zaz {

namespace {

constexpr std::size_t kIndent = 2;

// Columns of UTF-8 text: one per character (the help has no wide ones).
std::size_t Columns(std::string_view text) {
    std::size_t columns = 0;
    // Bytes of the form 10xxxxxx continue a character, so only lead bytes count: "äb" is three
    // bytes and two columns.
    for (const char c : text) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return columns;
}

std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = text.find_first_not_of(' ', at);
        if (start == std::string_view::npos) break;
        const std::size_t end = std::min(text.find(' ', start), text.size());
        words.push_back(text.substr(start, end - start));
        at = end;
    }
    return words;
}

// "  LEFT" and the blanks up to the text's start, or a line of its own.
std::string LeftColumn(std::string_view left, std::size_t width) {
    std::string row(kIndent, ' ');
    row += left;
    // This test uses the byte size, not Columns. With width 10, a left part of 9 or more bytes
    // moves the text to the next line, and one of 8 gets two blanks.
    if (left.size() + 1 >= width)
        row += "\n" + std::string(kIndent + width, ' ');
    else
        row += std::string(width - left.size(), ' ');
    return row;
}

}  // namespace

std::string HelpRowText(std::string_view left, const char* text, std::size_t width) {
    return LeftColumn(left, width) + Tr(text) + '\n';
}

std::string HelpRowLines(std::string_view left, std::string_view text, std::size_t width,
                         std::size_t lineWidth) {
    const std::size_t start = kIndent + width;
    // With no room left past the text column, every word after the first goes on a line of its
    // own.
    const std::size_t room = lineWidth > start ? lineWidth - start : 1;
    std::string row = LeftColumn(left, width);
    std::size_t used = 0;
    for (const std::string_view word : Words(text)) {
        const std::size_t columns = Columns(word);
        if (used > 0 && used + 1 + columns > room) {
            row += '\n' + std::string(start, ' ');
            used = 0;
        } else if (used > 0) {
            row += ' ';
            ++used;
        }
        row += word;
        used += columns;
    }
    return row + '\n';
}

}  // namespace zaz
