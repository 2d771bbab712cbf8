#pragma once
// Ctrl-C (SIGINT), SIGTERM and SIGHUP end a command at its next safe point
// instead of killing it between two bytes of a frame or a block: the handler
// only notes the signal, and the command asks StopRequested() between its
// exchanges, puts the device into a known state, says so and exits with
// 128 + the signal's number. SIGPIPE is ignored while a command runs, so a
// closed output shows as a failed write, never as a kill in mid-block.
//
// Windows has console events instead: Ctrl-C is noted as SIGINT, Ctrl-Break
// as SIGBREAK, and a closing console (or the end of the session) as SIGTERM.
// Windows ends the process when the handler of a closing console returns, at
// the latest after about 5 s, so that handler waits until the SignalScope
// ends (the device restarted, the files written) before it returns.
// cli_signals_posix.cpp and cli_signals_windows.cpp install the handlers;
// cli_signals.cpp keeps the notes.
#include <functional>
#include <string>

namespace zaz::cli {

// For the run of one command: ignores SIGPIPE from the start; restores the
// previous dispositions of all four signals at its end.
class SignalScope {
public:
    SignalScope();
    ~SignalScope();
    SignalScope(const SignalScope&) = delete;
    SignalScope& operator=(const SignalScope&) = delete;
};

// From here on until the end of the SignalScope, SIGINT, SIGTERM and SIGHUP
// (Windows: the console events) are noted instead of ending the program. Called before the first
// exchange with a device (and before an output file is written); a signal that comes earlier ends
// the program as usual, since nothing has been changed yet.
void ArmStopSignals();

// True once one of the three signals arrived after ArmStopSignals().
bool StopRequested();
// The first such signal, 0 when none.
int StopSignal();
// True when a second one arrived after the first.
bool SecondStopRequested();
// 128 + StopSignal(): the exit status of a stopped command.
int StopExitStatus();
// "Ctrl-C", "SIGTERM" or "SIGHUP" (Windows: "Ctrl-C", "Ctrl-Break" or
// "SIGTERM") for the first signal.
std::string StopSignalName();

// The command's work is complete (its last device exchange done, its file
// written): a stop noted from here on no longer changes its exit status;
// the program only says that it came after the work.
void NoteWorkComplete();
bool WorkComplete();

// The stop check of a wait for the bench's lock: a signal that arrives
// during the wait ends it; one noted earlier (the work stopped already) does
// not, so that the changes made until then still go back.
std::function<int()> NewStopSignalCheck();

// Notes `signal` as the first or the second stop. Safe in a signal handler
// and from another thread.
void NoteStopSignal(int signal);
// Clears the notes (and the work's completion); each SignalScope starts
// with none.
void ClearStopSignals();

// Lets a test pretend that `signal` arrived (0 clears every note).
void NoteStopSignalForTest(int signal);

#ifdef _WIN32
// The console control handler: takes a CTRL_*_EVENT code, returns whether
// the event was handled. Tests call it as Windows would.
bool HandleConsoleEvent(unsigned long event);
#endif

}  // namespace zaz::cli
