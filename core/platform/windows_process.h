#pragma once
// Starting a program on Windows, for provision's children and for the
// tests that start zazodur-cli.exe: the command line, and CreateProcessW.
//
// Under Wine, now and then a new process dies while Wine sets it up, before
// the program's first instruction; CreateProcessW then fails with
// ERROR_INTERNAL_ERROR (seen about once in 500 starts with twenty at a
// time). Windows gives that error for no program start, and nothing of the
// program ran, so the start is tried again, at most twice; any other
// failure is the caller's to see.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <vector>

namespace zaz {

// One argument as CommandLineToArgvW and the C runtime read it back:
// quoted when it is empty or holds a blank, a tab or a quote, with
// backslashes doubled only before a quote.
std::wstring QuotedArgument(const std::wstring& arg);

// The arguments, the program first, as one command line.
std::wstring CommandLine(const std::vector<std::wstring>& args);

// CreateProcessW with the handles inheritable as `startup` names them,
// `workDir` null for this process's folder; retried as said above.
BOOL StartProcess(const wchar_t* program, wchar_t* commandLine, const wchar_t* workDir,
                  STARTUPINFOW& startup, PROCESS_INFORMATION& process);

}  // namespace zaz
