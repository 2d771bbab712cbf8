/*
 * Keeps the process-wide stop notes that the platform handlers write and the commands read. The
 * first signal goes into gFirst, and every later one overwrites gSecond, so only the first decides
 * the exit status and the name.
 */
#include "cli/cli_signals.h"

#include <atomic>
#include <csignal>

namespace zaz::cli {

namespace {

// Lock-free, so a signal handler (POSIX) or the console's handler thread
// (Windows) may write them while the command reads.
std::atomic<int> gFirst{0};
std::atomic<int> gSecond{0};
std::atomic<bool> gWorkComplete{false};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

void NoteStopSignal(int signal) {
    int none = 0;
    // The exchange succeeds only while gFirst is 0, so of two racing signals one becomes first and
    // the other second. Example: SIGINT, then SIGTERM, gives exit status 130.
    if (!gFirst.compare_exchange_strong(none, signal)) gSecond = signal;
}

void ClearStopSignals() {
    gFirst = 0;
    gSecond = 0;
    gWorkComplete = false;
}

void NoteWorkComplete() { gWorkComplete = true; }
bool WorkComplete() { return gWorkComplete; }

bool StopRequested() { return gFirst != 0; }
int StopSignal() { return gFirst; }
bool SecondStopRequested() { return gSecond != 0; }
// With no signal noted this is 128.
int StopExitStatus() { return 128 + gFirst; }

std::string StopSignalName() {
    switch (gFirst) {
        case SIGINT:
            return "Ctrl-C";
        case SIGTERM:
            return "SIGTERM";
#ifdef SIGHUP
        case SIGHUP:
            return "SIGHUP";
#endif
#ifdef SIGBREAK
        case SIGBREAK:
            return "Ctrl-Break";
#endif
        default:
            // A signal not listed has an empty name.
            return {};
    }
}

void NoteStopSignalForTest(int signal) {
    if (signal == 0) {
        ClearStopSignals();
        return;
    }
    NoteStopSignal(signal);
}

std::function<int()> NewStopSignalCheck() {
    const bool stoppedBefore = StopRequested();
    // The state is taken when the check is made: with no earlier signal, any signal ends the wait;
    // after one, only a second does, and the first's number is returned.
    return [stoppedBefore] { return !stoppedBefore || SecondStopRequested() ? StopSignal() : 0; };
}

}  // namespace zaz::cli
