/*
 * Asks Windows for the DNS host name in two calls: one to learn the size, one to fetch the name.
 */
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <vector>

#include "core/platform/host_name.h"
#include "core/platform/wide_text.h"

namespace zaz {

std::string HostName() {
    DWORD size = 0;
    // With no buffer, the call only reports the length needed, terminator included.
    GetComputerNameExW(ComputerNameDnsHostname, nullptr, &size);
    if (size == 0) return {};
    std::vector<wchar_t> name(size + 1);
    if (!GetComputerNameExW(ComputerNameDnsHostname, name.data(), &size)) return {};
    // After success `size` counts only the characters written, without the terminator.
    return Utf8FromWide(std::wstring(name.data(), size));
}

}  // namespace zaz
