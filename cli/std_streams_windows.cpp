#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>

#include "cli/std_streams.h"
#include "core/platform/wide_text.h"

namespace zaz::cli {

namespace {

HANDLE Handle(StdStream stream) {
    switch (stream) {
        case StdStream::kIn:
            return GetStdHandle(STD_INPUT_HANDLE);
        case StdStream::kOut:
            return GetStdHandle(STD_OUTPUT_HANDLE);
        case StdStream::kErr:
            return GetStdHandle(STD_ERROR_HANDLE);
    }
    return INVALID_HANDLE_VALUE;
}

constexpr std::size_t kConsoleBuffer = 16 * 1024;

// What the program changed on its console, to put back at exit: the console
// outlives the program and belongs to the shell that started it.
struct ConsoleState {
    UINT outputCodePage = 0;
    HANDLE output = INVALID_HANDLE_VALUE;
    DWORD outputMode = 0;
    bool outputModeChanged = false;
};

ConsoleState& Saved() {
    static ConsoleState state;
    return state;
}

void RestoreConsole() {
    ConsoleState& state = Saved();
    if (state.outputModeChanged) SetConsoleMode(state.output, state.outputMode);
    if (state.outputCodePage != 0) SetConsoleOutputCP(state.outputCodePage);
}

// Windows 10 and later tell whether two handles name one object; older
// systems lack the call, and only equal handles count as one.
bool SameObject(HANDLE a, HANDLE b) {
    if (a == b) return true;
    using Compare = BOOL(WINAPI*)(HANDLE, HANDLE);
    static const auto compare = reinterpret_cast<Compare>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernelbase.dll"), "CompareObjectHandles")));
    return compare && compare(a, b);
}

}  // namespace

void SetUpStandardStreams() {
    ConsoleState& state = Saved();
    state.outputCodePage = GetConsoleOutputCP();
    if (state.outputCodePage != 0 && state.outputCodePage != CP_UTF8) {
        SetConsoleOutputCP(CP_UTF8);
    } else {
        state.outputCodePage = 0;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // Unbuffered, the C runtime hands a console one byte at a time, and the
    // console shows each byte of a UTF-8 character as a broken one. With a
    // buffer every flush (after each line, each prompt) passes whole text.
    if (IsTerminal(StdStream::kOut)) std::setvbuf(stdout, nullptr, _IOFBF, kConsoleBuffer);
    if (IsTerminal(StdStream::kErr)) std::setvbuf(stderr, nullptr, _IOFBF, kConsoleBuffer);
    std::atexit(RestoreConsole);
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    std::vector<std::string> args;
    int count = 0;
    if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i) args.push_back(Utf8FromWide(wide[i]));
        LocalFree(wide);
        return args;
    }
    for (int i = 0; i < argc && argv[i]; ++i) args.emplace_back(argv[i]);
    return args;
}

bool IsTerminal(StdStream stream) {
    DWORD mode = 0;
    return GetConsoleMode(Handle(stream), &mode) != 0;
}

bool CanRewriteOutputLine() {
    const HANDLE output = Handle(StdStream::kOut);
    DWORD mode = 0;
    if (!GetConsoleMode(output, &mode)) return false;
    if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return true;
    if (!SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return false;
    ConsoleState& state = Saved();
    if (!state.outputModeChanged) {
        state.output = output;
        state.outputMode = mode;
        state.outputModeChanged = true;
    }
    return true;
}

TerminalSize OutputTerminalSize() {
    TerminalSize size;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    // The visible window, not the buffer, which is often thousands of lines.
    if (GetConsoleScreenBufferInfo(Handle(StdStream::kOut), &info)) {
        const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
        const int columns = info.srWindow.Right - info.srWindow.Left + 1;
        if (rows > 0 && columns > 0) {
            size.rows = rows;
            size.columns = columns;
        }
    }
    return size;
}

bool WriteOutputAtOnce(const std::string& text) {
    // The console's stream is fully buffered (SetUpStandardStreams): one flush
    // hands it the whole text.
    if (std::fflush(stdout) != 0) return false;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) return false;
    return std::fflush(stdout) == 0;
}

bool OutputAndErrorShareDestination() {
    const HANDLE out = Handle(StdStream::kOut);
    const HANDLE err = Handle(StdStream::kErr);
    if (out == INVALID_HANDLE_VALUE || out == nullptr || err == INVALID_HANDLE_VALUE ||
        err == nullptr) {
        return false;
    }
    if (SameObject(out, err)) return true;
    // A process has one console: two console handles show on the same one.
    if (IsTerminal(StdStream::kOut) && IsTerminal(StdStream::kErr)) return true;
    BY_HANDLE_FILE_INFORMATION a{};
    BY_HANDLE_FILE_INFORMATION b{};
    if (GetFileType(out) != FILE_TYPE_DISK || GetFileType(err) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(out, &a) || !GetFileInformationByHandle(err, &b)) {
        return false;
    }
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace zaz::cli
