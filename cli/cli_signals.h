#pragma once
// Ctrl-C (SIGINT), SIGTERM and SIGHUP end a command at its next safe point
// instead of killing it between two bytes of a frame or a block: the handler
// only notes the signal, and the command asks StopRequested() between its
// exchanges, puts the device into a known state, says so and exits with
// 128 + the signal's number. SIGPIPE is ignored while a command runs, so a
// closed output shows as a failed write, never as a kill in mid-block.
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
// are noted instead of ending the program. Called before the first exchange
// with a device (and before an output file is written); a signal that comes
// earlier ends the program as usual, since nothing has been changed yet.
void ArmStopSignals();

// True once one of the three signals arrived after ArmStopSignals().
bool StopRequested();
// The first such signal, 0 when none.
int StopSignal();
// True when a second one arrived after the first.
bool SecondStopRequested();
// 128 + StopSignal(): the exit status of a stopped command.
int StopExitStatus();
// "Ctrl-C", "SIGTERM" or "SIGHUP" for the first signal.
std::string StopSignalName();

// Lets a test pretend that `signal` arrived (0 clears every note).
void NoteStopSignalForTest(int signal);

}  // namespace zaz::cli
