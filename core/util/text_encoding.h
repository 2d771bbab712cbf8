#pragma once
// Conversions between UTF-8 (the program's text) and the Windows Western
// code page 1252 (the text of files written on Windows machines).
#include <string>
#include <string_view>

namespace zaz {

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view bytes);
// Every byte maps to one character; the five bytes that 1252 leaves unassigned
// map to the control characters of the same number, so the way back is exact.
std::string Cp1252ToUtf8(std::string_view bytes);
// Characters that 1252 cannot hold (and malformed UTF-8) become "?".
std::string Utf8ToCp1252(std::string_view text);
// UTF-16 (without its byte-order mark) to UTF-8; false when the bytes are
// not valid UTF-16 (an odd count, a surrogate without its partner).
bool Utf16ToUtf8(std::string_view bytes, bool bigEndian, std::string& out);
// UTF-8 to UTF-16 without a byte-order mark; malformed UTF-8 becomes "?".
std::string Utf8ToUtf16(std::string_view text, bool bigEndian);
// The first `count` characters of UTF-8 `text`.
std::string_view Utf8Prefix(std::string_view text, std::size_t count);

}  // namespace zaz
