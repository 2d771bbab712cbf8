#pragma once
// CreateProcessW for the Windows tests that start zazodur-cli.exe.
//
// Under Wine, now and then a new process dies while Wine sets it up, before
// the program's first instruction; CreateProcessW then fails with
// ERROR_INTERNAL_ERROR (seen about once in 500 starts with twenty at a
// time). Windows gives that error for no program start, and nothing of the
// program ran, so the start is tried again; any other failure is the test's
// to see.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace zaz::test {

inline BOOL StartProcess(const wchar_t* program, wchar_t* commandLine, const wchar_t* workDir,
                         STARTUPINFOW& startup, PROCESS_INFORMATION& process) {
    constexpr int kTries = 3;
    BOOL started = FALSE;
    for (int attempt = 0; attempt < kTries && !started; ++attempt) {
        started = CreateProcessW(program, commandLine, nullptr, nullptr, TRUE, 0, nullptr, workDir,
                                 &startup, &process);
        if (!started && GetLastError() != ERROR_INTERNAL_ERROR) break;
    }
    return started;
}

}  // namespace zaz::test
