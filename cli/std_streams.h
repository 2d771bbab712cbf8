#pragma once
// The process's side of the terminal: its arguments, its standard streams
// and the console they may lead to. What differs between POSIX and Windows
// lives in std_streams_posix.cpp and std_streams_windows.cpp.
#include <string>
#include <vector>

namespace zaz::cli {

enum class StdStream { kIn, kOut, kErr };

// Called once at program start. POSIX: a closed pipe on standard output is
// a failed write (exit 3 with a message), not a silent death by SIGPIPE.
// Windows: the console shows UTF-8, and standard output and error pass
// bytes unchanged (no CR added before LF), as on POSIX; the console's code
// page and modes are put back at exit.
void SetUpStandardStreams();

// The program's arguments as UTF-8 strings, the program's name first.
// POSIX takes argv as given; Windows reads the UTF-16 command line, so that
// a file name with characters outside the ANSI code page arrives whole.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// True when the stream is an interactive terminal (on Windows a console;
// NUL and other character devices are not).
bool IsTerminal(StdStream stream);

// True when standard output is a terminal on which a line can be rewritten
// in place with '\r' and the erase-to-end-of-line sequence ESC [ K. On
// Windows this switches the console's virtual-terminal processing on; a
// console that refuses it gets plain lines.
bool CanRewriteOutputLine();

struct TerminalSize {
    int rows = 24;
    int columns = 80;
};

// The size of the terminal standard output shows on, read anew at each call
// so that a resized window is followed (Windows tells no resize). 80 x 24
// when standard output is no terminal or the system does not say.
TerminalSize OutputTerminalSize();

// Writes `text` to standard output after what the C stream holds, in one
// system call where the system takes it whole, so that a terminal shows a
// redrawn screen at once: the C library's line buffering would give it a
// call per line. False when the write failed.
bool WriteOutputAtOnce(const std::string& text);

// True when standard output and standard error lead to the same file,
// terminal or pipe.
bool OutputAndErrorShareDestination();

}  // namespace zaz::cli
