#include "cli/cli_signals.h"

#include <csignal>

namespace zaz::cli {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t gFirst = 0;
volatile std::sig_atomic_t gSecond = 0;

struct Saved {
    bool held = false;
    struct sigaction action {};
};
Saved gSavedStop[3];
Saved gSavedPipe;
bool gArmed = false;

extern "C" void OnStopSignal(int signal) {
    if (gFirst == 0) {
        gFirst = signal;
    } else {
        gSecond = signal;
    }
}

void Install(int signal, void (*handler)(int), Saved& saved) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Library calls and sleeps go on after the handler; the command itself
    // looks at the note between its exchanges.
    action.sa_flags = SA_RESTART;
    saved.held = sigaction(signal, &action, &saved.action) == 0;
}

void Restore(int signal, Saved& saved) {
    if (saved.held) sigaction(signal, &saved.action, nullptr);
    saved.held = false;
}

}  // namespace

SignalScope::SignalScope() {
    gFirst = 0;
    gSecond = 0;
    gArmed = false;
    Install(SIGPIPE, SIG_IGN, gSavedPipe);
}

SignalScope::~SignalScope() {
    for (int i = 0; i < 3; ++i) Restore(kStopSignals[i], gSavedStop[i]);
    Restore(SIGPIPE, gSavedPipe);
    gArmed = false;
}

void ArmStopSignals() {
    if (gArmed) return;
    gArmed = true;
    for (int i = 0; i < 3; ++i) Install(kStopSignals[i], OnStopSignal, gSavedStop[i]);
}

bool StopRequested() { return gFirst != 0; }
int StopSignal() { return gFirst; }
bool SecondStopRequested() { return gSecond != 0; }
int StopExitStatus() { return 128 + gFirst; }

std::string StopSignalName() {
    switch (gFirst) {
        case SIGINT:
            return "Ctrl-C";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return {};
    }
}

void NoteStopSignalForTest(int signal) {
    if (signal == 0) {
        gFirst = 0;
        gSecond = 0;
        return;
    }
    OnStopSignal(signal);
}

}  // namespace zaz::cli
