/*
 * Runs provision's children on Windows: StartChild gives the child inheritable ends of two
 * anonymous pipes as its standard handles and keeps the other ends, and WindowsChild reads the
 * output, writes the plan and waits through them. There is no descriptor limit to report and no
 * terminal stop to relay, so those two parts do nothing.
 */
#include <array>
#include <filesystem>

#include "cli/provision_process.h"
#include "core/files/system_error_text.h"
#include "core/platform/wide_text.h"
#include "core/platform/windows_process.h"

namespace zaz::cli {

namespace {

class WindowsChild final : public ChildProcess {
public:
    WindowsChild(HANDLE process, HANDLE pipe, HANDLE input)
        : process_(process), pipe_(pipe), input_(input) {}
    ~WindowsChild() override {
        // Closing the input first lets a child still waiting for its plan see the end and exit, so
        // the wait can return.
        if (input_) CloseHandle(input_);
        if (!waited_) wait();
        CloseHandle(pipe_);
        CloseHandle(process_);
    }

    std::size_t readSome(char* buffer, std::size_t size) override {
        DWORD n = 0;
        // A failed read, as when the pipe's write end is closed everywhere, counts as the end of
        // the output.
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
            // Ten characters and the terminator fit in 16; 0xC0000005 reads "0xC0000005".
            snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
            end_.how = text;
        }
        return end_;
    }

    // The console's Ctrl-C or close event reached every child already.
    void passSignal(int) override {}

    bool sendInput(const std::string& text) override {
        std::size_t done = 0;
        while (done < text.size()) {
            DWORD n = 0;
            // A partial write resumes from done; a failure or a write of 0 ends the loop.
            if (!WriteFile(input_, text.data() + done, static_cast<DWORD>(text.size() - done), &n,
                           nullptr) ||
                n == 0) {
                break;
            }
            done += n;
        }
        CloseHandle(input_);
        input_ = nullptr;
        return done == text.size();
    }

private:
    HANDLE process_;
    HANDLE pipe_;
    HANDLE input_;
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
    // Only the child's ends stay inheritable; a child holding a copy of inputWrite would never see
    // the end of its own input.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    HANDLE inputRead = nullptr;
    HANDLE inputWrite = nullptr;
    if (!CreatePipe(&inputRead, &inputWrite, &inherit, 0)) {
        error = LastErrorText();
        CloseHandle(readEnd);
        CloseHandle(writeEnd);
        return nullptr;
    }
    SetHandleInformation(inputWrite, HANDLE_FLAG_INHERIT, 0);
    std::vector<std::wstring> wide = {WideFromUtf8(program)};
    for (const std::string& arg : args) wide.push_back(WideFromUtf8(arg));
    std::wstring line = CommandLine(wide);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inputRead;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process{};
    const BOOL started = StartProcess(wide.front().c_str(), line.data(), nullptr, startup, process);
    // Read before CloseHandle, which may overwrite the thread's last error.
    const DWORD failure = started ? 0 : GetLastError();
    // The parent drops the child's ends, so ReadFile fails at the child's exit rather than waiting
    // forever.
    CloseHandle(writeEnd);
    CloseHandle(inputRead);
    if (!started) {
        CloseHandle(readEnd);
        CloseHandle(inputWrite);
        error = ErrorText(failure);
        return nullptr;
    }
    // Only the process handle is kept, for the wait and the exit code.
    CloseHandle(process.hThread);
    return std::make_unique<WindowsChild>(process.hProcess, readEnd, inputWrite);
}

int ChildrenTheFileLimitAllows(unsigned long& limit) {
    limit = 0;
    return -1;
}

TerminalStopRelay::TerminalStopRelay() = default;
TerminalStopRelay::~TerminalStopRelay() = default;

std::string ChildProgram(const std::string& argv0) {
    std::filesystem::path self = WideFromUtf8(argv0);
    if (!self.has_parent_path()) {
        // Sized for the longest path Windows allows; n counts the characters written, without the
        // terminator.
        std::array<wchar_t, 32768> module{};
        const DWORD n =
            GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()));
        self = std::wstring(module.data(), n);
    }
    return Utf8FromWide((self.parent_path() / L"zazodur-cli.exe").wstring());
}

}  // namespace zaz::cli
