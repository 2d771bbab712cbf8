/*
 * Starts the CLI program found beside the test executable, with CreateFile handles for its
 * standard streams, and keeps the process handle in id_. The parent's copies of the stream handles
 * are closed once the start has been tried. wait() blocks on the process handle, reads the exit
 * code, closes the handle and clears id_, so a later wait or the destructor returns -1.
 */
#include "core/platform/wide_text.h"
#include "core/platform/windows_process.h"
#include "tests/cli/program_process.h"

namespace zaz::cli {

namespace {

// Marks the handle inheritable, which a child needs in order to receive it as a standard handle;
// an invalid handle passes through unchanged.
HANDLE Inheritable(HANDLE handle) {
    if (handle != INVALID_HANDLE_VALUE) SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 1);
    return handle;
}

HANDLE OpenOutput(const std::string& file) {
    return Inheritable(CreateFileW(file.empty() ? L"NUL" : WideFromUtf8(file).c_str(),
                                   GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// zazodur-cli.exe beside the test program: the build puts both into one
// folder, and a path of the build machine means nothing under Wine.
std::wstring ProgramPath() {
    std::wstring path(MAX_PATH, L'\0');
    // GetModuleFileNameW truncates a path that does not fit and then returns the buffer's size, so
    // only a smaller result is complete: a 300-character path gives 260 at first, the buffer grows
    // to 520, and the second call returns 300.
    for (;;) {
        const DWORD size =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (size < path.size()) {
            path.resize(size);
            break;
        }
        path.resize(path.size() * 2);
    }
    // With no separator in the path, find_last_of gives npos, npos + 1 wraps to 0, and only the
    // program's name remains.
    return path.substr(0, path.find_last_of(L"\\/") + 1) + L"zazodur-cli.exe";
}

}  // namespace

ProgramProcess::ProgramProcess(const std::vector<std::string>& args, ProgramOutput output,
                               const std::string& outFile, const std::string& errFile) {
    std::vector<std::wstring> wide = {ProgramPath()};
    for (const std::string& arg : args) wide.push_back(WideFromUtf8(arg));
    std::wstring commandLine = CommandLine(wide);

    HANDLE out = INVALID_HANDLE_VALUE;
    if (output == ProgramOutput::kClosedPipe) {
        HANDLE reader = nullptr;
        if (!CreatePipe(&reader, &out, nullptr, 0)) return;
        CloseHandle(reader);
        Inheritable(out);
    } else if (output != ProgramOutput::kClosed) {
        out = OpenOutput(outFile);
    }
    HANDLE err = output == ProgramOutput::kMerged ? INVALID_HANDLE_VALUE : OpenOutput(errFile);
    HANDLE in = Inheritable(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    // Under kMerged err stays invalid and standard error shares the output handle; under kClosed
    // out stays INVALID_HANDLE_VALUE, which the child gets as its standard output.
    startup.hStdError = output == ProgramOutput::kMerged ? out : err;
    PROCESS_INFORMATION process{};
    if (StartProcess(nullptr, commandLine.data(), nullptr, startup, process)) {
        CloseHandle(process.hThread);
        id_ = reinterpret_cast<long long>(process.hProcess);
    }
    for (HANDLE handle : {in, out, err}) {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
}

ProgramProcess::~ProgramProcess() { wait(); }

ProgramProcess::ProgramProcess(ProgramProcess&& other) noexcept : id_(other.id_) { other.id_ = 0; }

int ProgramProcess::wait() {
    if (id_ == 0) return -1;
    const HANDLE process = reinterpret_cast<HANDLE>(id_);
    WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    id_ = 0;
    return static_cast<int>(code);
}

}  // namespace zaz::cli
