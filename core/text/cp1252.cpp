/*
 * Converts single characters between UTF-8 and code page 1252 bytes. FirstCharToCp1252 decodes
 * only the leading UTF-8 sequence with FirstCodePoint, then maps it to a byte: directly for ASCII
 * and 0xA0..0xFF, or by searching kHigh for the 0x80..0x9F range. Cp1252ToUtf8 reads kHigh the
 * other way and encodes the result with Utf8. Both directions share kHigh, so a change there
 * alters both.
 */
#include "core/text/cp1252.h"

#include <optional>

namespace zaz {
namespace {

// Code points of bytes 0x80..0x9F; 0 where the page defines none. The rest
// of the page is Latin-1.
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

constexpr char32_t kReplacement = 0xFFFD;

// The sequence length comes from the lead byte's high bits: 0xC0..0xDF gives 2, 0xE0..0xEF gives 3
// and 0xF0..0xF7 gives 4. A continuation byte or 0xF8 and above as lead gives the replacement
// character, and so does a text shorter than its sequence.
std::optional<char32_t> FirstCodePoint(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = b(0);
    if (lead < 0x80) return lead;
    const int length = lead >= 0xF8   ? 0
                       : lead >= 0xF0 ? 4
                       : lead >= 0xE0 ? 3
                       : lead >= 0xC0 ? 2
                                      : 0;
    if (length == 0 || text.size() < static_cast<std::size_t>(length)) return kReplacement;
    // 0x7F >> length keeps the payload bits of the lead. For length 2 the mask is 0x1F, so 0xC3
    // 0xA9 gives (0x03 << 6) | 0x29 = 0xE9.
    char32_t cp = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((b(i) & 0xC0) != 0x80) return kReplacement;
        cp = (cp << 6) | (b(i) & 0x3F);
    }
    return cp;
}

// Writes one to three bytes; the callers pass a byte or a kHigh entry, both below 0x10000.
std::string Utf8(char32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

}  // namespace

std::uint8_t FirstCharToCp1252(std::string_view utf8) {
    const std::optional<char32_t> cp = FirstCodePoint(utf8);
    if (!cp) return 0;
    // Latin-1 code points equal their byte. Code points 0x80..0x9F fall through to the table
    // search instead.
    if (*cp < 0x80 || (*cp >= 0xA0 && *cp <= 0xFF)) return static_cast<std::uint8_t>(*cp);
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] != 0 && kHigh[i] == *cp) return static_cast<std::uint8_t>(0x80 + i);
    }
    return '?';
}

std::string Cp1252ToUtf8(std::uint8_t byte) {
    if (byte == 0) return {};
    if (byte >= 0x80 && byte <= 0x9F) {
        const char16_t cp = kHigh[byte - 0x80];
        return cp ? Utf8(cp) : std::string("?");
    }
    return Utf8(byte);
}

}  // namespace zaz
