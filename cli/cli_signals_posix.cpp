/*
 * Installs the POSIX side of the stop notes. SignalScope ignores SIGPIPE for its lifetime, and at
 * its end restores every disposition it saved. ArmStopSignals installs OnStopSignal for SIGINT,
 * SIGTERM and SIGHUP at most once per scope.
 */
#include <csignal>

#include "cli/cli_signals.h"

namespace zaz::cli {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

struct Saved {
    bool held = false;
    struct sigaction action {};
};
// Indexed like kStopSignals.
Saved gSavedStop[3];
Saved gSavedPipe;
bool gArmed = false;

extern "C" void OnStopSignal(int signal) { NoteStopSignal(signal); }

void Install(int signal, void (*handler)(int), Saved& saved) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Library calls and sleeps go on after the handler; the command itself
    // looks at the note between its exchanges.
    action.sa_flags = SA_RESTART;
    // `held` is set only when sigaction succeeded, so Restore writes back only an action that was
    // actually read.
    saved.held = sigaction(signal, &action, &saved.action) == 0;
}

void Restore(int signal, Saved& saved) {
    if (saved.held) sigaction(signal, &saved.action, nullptr);
    saved.held = false;
}

}  // namespace

SignalScope::SignalScope() {
    ClearStopSignals();
    // Each new scope may arm the signals again.
    gArmed = false;
    Install(SIGPIPE, SIG_IGN, gSavedPipe);
}

SignalScope::~SignalScope() {
    for (int i = 0; i < 3; ++i) Restore(kStopSignals[i], gSavedStop[i]);
    Restore(SIGPIPE, gSavedPipe);
    gArmed = false;
}

void ArmStopSignals() {
    // A second Install would save OnStopSignal as the previous action and lose the original
    // disposition.
    if (gArmed) return;
    gArmed = true;
    for (int i = 0; i < 3; ++i) Install(kStopSignals[i], OnStopSignal, gSavedStop[i]);
}

}  // namespace zaz::cli
