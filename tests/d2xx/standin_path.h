#pragma once
// Where the tests find the stand-in ftd2xx.dll and the programs beside them,
// and environment variables set for the length of a scope (the process's
// own environment, which LoadLibrary and child processes see).
#include <optional>
#include <string>

namespace zaz::d2xxtest {

// The folder of the running test program: d2xx-standin/, where the build
// puts the stand-in and a copy of zazodur-cli.exe.
std::wstring ProgramFolder();
// bin/ beside it, with the shipped zazodur-cli.exe and no ftd2xx.dll.
std::wstring ProgramsFolder();

class ScopedEnvironment {
public:
    // Sets `name` to `value`; no value removes it.
    ScopedEnvironment(const std::wstring& name, const std::optional<std::wstring>& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::wstring name_;
    std::optional<std::wstring> old_;
};

// PATH with the stand-in's folder in front, where the backend must not look.
std::wstring PathWithStandIn();

std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);

}  // namespace zaz::d2xxtest
