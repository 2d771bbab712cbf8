/*
 * Finds the test program's folder and the bin folder beside it, converts between UTF-8 and UTF-16,
 * and reads and writes the process environment through the wide Win32 calls. ScopedEnvironment
 * records a variable's earlier value when it is built, and on destruction writes that value back
 * or removes the variable.
 */
#include "standin_path.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <filesystem>

namespace zaz::d2xxtest {

namespace {

std::optional<std::wstring> Get(const std::wstring& name) {
    // A null buffer asks only for the size, terminator included; zero is taken to mean the
    // variable is not set.
    const DWORD size = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(name.c_str(), value.data(), size);
    // The second call returns the length without the terminator, so this drops the trailing null.
    value.resize(length);
    return value;
}

void Set(const std::wstring& name, const std::optional<std::wstring>& value) {
    // A null value makes the call delete the variable.
    SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
}

}  // namespace

std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH * 4] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    return std::filesystem::path(path).parent_path().wstring();
}

std::wstring ProgramsFolder() {
    // For C:\x\d2xx-standin\t.exe this gives C:\x\bin.
    return (std::filesystem::path(ProgramFolder()).parent_path() / L"bin")
        .lexically_normal()
        .wstring();
}

ScopedEnvironment::ScopedEnvironment(const std::wstring& name,
                                     const std::optional<std::wstring>& value)
    : name_(name), old_(Get(name)) {
    Set(name_, value);
}

ScopedEnvironment::~ScopedEnvironment() { Set(name_, old_); }

std::wstring PathWithStandIn() {
    const std::optional<std::wstring> path = Get(L"PATH");
    return ProgramFolder() + (path ? L";" + *path : L"");
}

std::wstring Wide(const std::string& utf8) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    // With -1 as the length, size counts the terminator. The buffer holds at least one character,
    // so resize(size() - 1) below cannot underflow, and a failed conversion yields an empty
    // string.
    std::wstring out(static_cast<std::size_t>(size > 0 ? size : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, out.data(), size);
    out.resize(out.size() - 1);
    return out;
}

std::string Utf8(const std::wstring& wide) {
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, out.data(), size, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

}  // namespace zaz::d2xxtest
