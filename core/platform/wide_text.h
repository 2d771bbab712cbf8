#pragma once
// UTF-8 <-> UTF-16 for the wide calls of the Windows API (used by the
// *_windows.cpp files only). Malformed input is replaced, never thrown on.
#include <string>
#include <string_view>

namespace zaz {

std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);

}  // namespace zaz
