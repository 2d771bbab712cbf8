#include <array>
#include <filesystem>

#include "cli/provision_process.h"
#include "core/platform/system_error_text.h"
#include "core/platform/wide_text.h"
#include "core/platform/windows_process.h"

namespace zaz::cli {

namespace {

class WindowsChild final : public ChildProcess {
public:
    WindowsChild(HANDLE process, HANDLE pipe) : process_(process), pipe_(pipe) {}
    ~WindowsChild() override {
        if (!waited_) wait();
        CloseHandle(pipe_);
        CloseHandle(process_);
    }

    std::size_t readSome(char* buffer, std::size_t size) override {
        DWORD n = 0;
        if (!ReadFile(pipe_, buffer, static_cast<DWORD>(size), &n, nullptr)) return 0;
        return n;
    }

    ChildEnd wait() override {
        if (waited_) return end_;
        WaitForSingleObject(process_, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(process_, &code);
        waited_ = true;
        end_.status = static_cast<int>(code);
        // An exception code (0xC0000005 and the like) is a crash, not an exit.
        if (code >= 0xC0000000u) {
            char text[16];
            snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
            end_.how = text;
        }
        return end_;
    }

    // The console's Ctrl-C or close event reached every child already.
    void passSignal(int) override {}

private:
    HANDLE process_;
    HANDLE pipe_;
    bool waited_ = false;
    ChildEnd end_;
};

}  // namespace

std::unique_ptr<ChildProcess> StartChild(const std::string& program,
                                         const std::vector<std::string>& args, std::string& error) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        error = LastErrorText();
        return nullptr;
    }
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    HANDLE nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);
    std::vector<std::wstring> wide = {WideFromUtf8(program)};
    for (const std::string& arg : args) wide.push_back(WideFromUtf8(arg));
    std::wstring line = CommandLine(wide);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process{};
    const BOOL started = StartProcess(wide.front().c_str(), line.data(), nullptr, startup, process);
    const DWORD failure = started ? 0 : GetLastError();
    CloseHandle(writeEnd);
    if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
    if (!started) {
        CloseHandle(readEnd);
        error = ErrorText(failure);
        return nullptr;
    }
    CloseHandle(process.hThread);
    return std::make_unique<WindowsChild>(process.hProcess, readEnd);
}

std::string ChildProgram(const std::string& argv0) {
    std::filesystem::path self = WideFromUtf8(argv0);
    if (!self.has_parent_path()) {
        std::array<wchar_t, 32768> module{};
        const DWORD n =
            GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()));
        self = std::wstring(module.data(), n);
    }
    return Utf8FromWide((self.parent_path() / L"zazodur-cli.exe").wstring());
}

}  // namespace zaz::cli
