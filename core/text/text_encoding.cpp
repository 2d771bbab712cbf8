/*
 * Converts text between UTF-8, UTF-16 in either byte order, and code page 1252. DecodeUtf8 is the
 * strict decoder behind the UTF-8 readers here. Converters that keep going after a malformed byte
 * advance by one byte and write '?'. Code page 1252 goes through kHighControls in both directions.
 * There the unassigned bytes map to code points of their own, which IsGap picks out so they can
 * become '?' or be refused.
 */
#include "core/text/text_encoding.h"

#include <array>
#include <cstdint>

namespace zaz {
namespace {

// Code points of bytes 0x80..0x9F; the rest of 0xA0..0xFF is Latin-1. The
// five bytes the page leaves unassigned keep their own number (IsGap).
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Writes the low 16 bits of unit as two bytes; the callers split code points above 0xFFFF into
// surrogates first.
void AppendUtf16Unit(std::string& out, char32_t unit, bool bigEndian) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
}

// Decodes one character at `at`; returns its length, 0 when malformed.
std::size_t DecodeUtf8(std::string_view text, std::size_t at, char32_t& c) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        c = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // The whole sequence must fit in the text before its continuation bytes are read.
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    // min rejects overlong forms: 0xC0 0x80 decodes to 0, which is below 0x80, so it counts as
    // malformed. Surrogates and values past 0x10FFFF fail as well.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return length;
}

// The code points the table gives the five unassigned bytes.
bool IsGap(char32_t c) { return c >= 0x80 && c < 0xA0; }

// Gives -1 for a code point the page lacks. A gap's own code point is found in the table and maps
// back to its byte; FirstCharToCp1252 refuses it beforehand with IsGap.
int Cp1252Byte(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == c) return static_cast<int>(0x80 + i);
    }
    return -1;
}

}  // namespace

// Empty input is valid; the first malformed sequence ends the scan.
bool IsValidUtf8(std::string_view bytes) {
    char32_t c = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = DecodeUtf8(bytes, at, c);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::string Cp1252ToUtf8(std::string_view bytes, Cp1252Gaps gaps) {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // Bytes below 0x80 and from 0xA0 up are their own code points, so 0xE9 becomes 0xC3 0xA9.
        const char32_t c = b >= 0x80 && b < 0xA0 ? kHighControls[b - 0x80] : char32_t{b};
        AppendUtf8(out, gaps == Cp1252Gaps::kAsQuestionMarks && IsGap(c) ? U'?' : c);
    }
    return out;
}

std::string Cp1252CharToUtf8(std::uint8_t byte) {
    if (byte == 0) return {};
    const char ch = static_cast<char>(byte);
    return Cp1252ToUtf8(std::string_view(&ch, 1), Cp1252Gaps::kAsQuestionMarks);
}

std::uint8_t FirstCharToCp1252(std::string_view utf8) {
    if (utf8.empty()) return 0;
    char32_t c = 0;
    // A gap read as text stands for no character: it does not go to the device.
    const int b = DecodeUtf8(utf8, 0, c) && !IsGap(c) ? Cp1252Byte(c) : -1;
    return b < 0 ? '?' : static_cast<std::uint8_t>(b);
}

std::string Utf8ToCp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    char32_t c = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = DecodeUtf8(text, at, c);
        const int b = length ? Cp1252Byte(c) : -1;
        out += b < 0 ? '?' : static_cast<char>(b);
        // Decoding restarts at the next byte after a malformed sequence. A lone 0xC3 followed by
        // 'A' therefore gives "?A".
        at += length ? length : 1;
    }
    return out;
}

bool Utf16ToUtf8(std::string_view bytes, bool bigEndian, std::string& out) {
    // An odd byte count cannot form whole units; out is left untouched because it is cleared only
    // after this check.
    if (bytes.size() % 2 != 0) return false;
    const auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char32_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    out.clear();
    out.reserve(bytes.size() / 2 * 3 / 2);
    for (std::size_t at = 0; at < bytes.size(); at += 2) {
        char32_t c = unit(at);
        if (c >= 0xDC00 && c <= 0xDFFF) return false;  // a low half without its high one
        if (c >= 0xD800 && c <= 0xDBFF) {
            // A high surrogate needs one more unit after it, and that unit must be a low
            // surrogate.
            if (at + 2 >= bytes.size()) return false;
            const char32_t low = unit(at + 2);
            if (low < 0xDC00 || low > 0xDFFF) return false;
            // For D83D DE00 this gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            at += 2;
        }
        AppendUtf8(out, c);
    }
    return true;
}

std::string Utf8ToUtf16(std::string_view text, bool bigEndian) {
    std::string out;
    out.reserve(text.size() * 2);
    char32_t c = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = DecodeUtf8(text, at, c);
        // A malformed byte becomes one '?' unit, and decoding resumes at the next byte.
        if (length == 0) c = '?';
        if (c >= 0x10000) {
            // 0x1F600 splits into 0xD83D and 0xDE00, the inverse of the joining in Utf16ToUtf8.
            AppendUtf16Unit(out, 0xD800 + ((c - 0x10000) >> 10), bigEndian);
            AppendUtf16Unit(out, 0xDC00 + ((c - 0x10000) & 0x3FF), bigEndian);
        } else {
            AppendUtf16Unit(out, c, bigEndian);
        }
        at += length ? length : 1;
    }
    return out;
}

// Counts characters, with a malformed byte counting as one, and cuts only after whole sequences. A
// count larger than the text returns all of it.
std::string_view Utf8Prefix(std::string_view text, std::size_t count) {
    char32_t c = 0;
    std::size_t at = 0;
    for (std::size_t n = 0; n < count && at < text.size(); ++n) {
        const std::size_t length = DecodeUtf8(text, at, c);
        at += length ? length : 1;
    }
    return text.substr(0, at);
}

}  // namespace zaz
