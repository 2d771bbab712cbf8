#pragma once
// Conversions between UTF-8 (the program's text), UTF-16 and the Windows
// Western code page 1252: the text of files written on Windows machines, and
// the one-byte characters of the device's tester mark.
#include <cstdint>
#include <string>
#include <string_view>

namespace zaz {

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view bytes);
// What the five bytes do that 1252 leaves unassigned (0x81, 0x8D, 0x8F, 0x90,
// 0x9D).
enum class Cp1252Gaps {
    // The control characters of the same number, so the way back is exact:
    // a settings file read and written again keeps every byte.
    kAsControls,
    // "?": what a person is shown for a byte that stands for no character.
    kAsQuestionMarks,
};
// Every byte maps to one character, the gaps as `gaps` says.
std::string Cp1252ToUtf8(std::string_view bytes, Cp1252Gaps gaps = Cp1252Gaps::kAsControls);
// One byte of the device's tester mark as UTF-8: empty for 0 (no mark),
// "?" for a gap.
std::string Cp1252CharToUtf8(std::uint8_t byte);
// Characters that 1252 cannot hold (and malformed UTF-8) become "?".
std::string Utf8ToCp1252(std::string_view text);
// The first character of a UTF-8 text as one 1252 byte: "?" for a character
// the code page cannot hold (or a malformed start), 0 for an empty text.
std::uint8_t FirstCharToCp1252(std::string_view utf8);
// UTF-16 (without its byte-order mark) to UTF-8; false when the bytes are
// not valid UTF-16 (an odd count, a surrogate without its partner).
bool Utf16ToUtf8(std::string_view bytes, bool bigEndian, std::string& out);
// UTF-8 to UTF-16 without a byte-order mark; malformed UTF-8 becomes "?".
std::string Utf8ToUtf16(std::string_view text, bool bigEndian);
// The first `count` characters of UTF-8 `text`.
std::string_view Utf8Prefix(std::string_view text, std::size_t count);

}  // namespace zaz
