#pragma once
// The Windows code page 1252, in which the device keeps its tester mark: one
// byte per character.
#include <cstdint>
#include <string>
#include <string_view>

namespace zaz {

// The first character of a UTF-8 text as one code page 1252 byte: "?" for a
// character the code page cannot hold (or a malformed start), 0 for an
// empty text.
std::uint8_t FirstCharToCp1252(std::string_view utf8);

// One code page 1252 byte as UTF-8: empty for 0, "?" for the five bytes the
// code page leaves undefined.
std::string Cp1252ToUtf8(std::uint8_t byte);

}  // namespace zaz
