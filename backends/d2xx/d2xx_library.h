#pragma once
// The adapter vendor's D2XX library (ftd2xx.dll), loaded at run time on the
// first call the backend makes into it: a program that never searches real
// adapters (the simulated bench, --version) does not need it installed. The
// driver package of the adapter's maker installs the DLL into the system
// folder, where the standard search finds it.
#include <memory>
#include <string>

namespace zaz {

namespace d2xx {
struct Calls;
}

// The library's file name, as the driver package installs it.
inline constexpr wchar_t kD2xxFile[] = L"ftd2xx.dll";

class D2xxLibrary {
public:
    explicit D2xxLibrary(std::wstring file = kD2xxFile);
    ~D2xxLibrary();
    D2xxLibrary(const D2xxLibrary&) = delete;
    D2xxLibrary& operator=(const D2xxLibrary&) = delete;

    // The library's entry points, loaded on the first call. Null when the
    // library or one of its calls is missing: error() then says what to
    // install, and that line went once to standard error.
    const d2xx::Calls* calls();
    // Empty until a load failed.
    const std::string& error() const { return error_; }

private:
    void load();

    std::wstring file_;
    void* module_ = nullptr;  // HMODULE
    std::unique_ptr<d2xx::Calls> calls_;
    bool tried_ = false;
    std::string error_;
};

}  // namespace zaz
