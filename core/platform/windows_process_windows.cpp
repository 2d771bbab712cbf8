/*
 * Quotes each argument, joins the quoted arguments into one command line, and starts the process
 * with inheritable handles. The start is retried only on ERROR_INTERNAL_ERROR.
 */
#include "core/platform/windows_process.h"

namespace zaz {

std::wstring QuotedArgument(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    std::size_t slashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        // Backslashes are counted and written only once the next character is known. Before a
        // quote they are doubled, and one more escapes the quote, so a\" becomes a\\\". Before any
        // other character they stay single.
        out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        out += c;
    }
    // Trailing backslashes come just before the closing quote, so they are doubled: `my dir\`
    // becomes "my dir\\".
    out.append(slashes * 2, L'\\');
    return out + L"\"";
}

std::wstring CommandLine(const std::vector<std::wstring>& args) {
    std::wstring line;
    for (const std::wstring& arg : args) {
        if (!line.empty()) line += L' ';
        line += QuotedArgument(arg);
    }
    return line;
}

BOOL StartProcess(const wchar_t* program, wchar_t* commandLine, const wchar_t* workDir,
                  STARTUPINFOW& startup, PROCESS_INFORMATION& process) {
    constexpr int kTries = 3;
    BOOL started = FALSE;
    // The loop makes the first try plus at most two repeats.
    for (int attempt = 0; attempt < kTries && !started; ++attempt) {
        started = CreateProcessW(program, commandLine, nullptr, nullptr, TRUE, 0, nullptr, workDir,
                                 &startup, &process);
        // GetLastError is read straight after the failed call. Any other error stops the loop and
        // stays set for the caller to read.
        if (!started && GetLastError() != ERROR_INTERNAL_ERROR) break;
    }
    return started;
}

}  // namespace zaz
