#include <windows.h>

#include <csignal>

#include "cli/cli_signals.h"

namespace zaz::cli {

namespace {

// Windows gives a closing console about 5 s before it ends the process.
constexpr DWORD kCloseWaitMs = 4500;

bool gArmed = false;

// Set when the SignalScope ends: the command has restored the device and
// written its files. Manual reset, created once and never closed, since the
// console's handler thread may still wait on it.
HANDLE ScopeEnded() {
    static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

BOOL WINAPI OnConsoleEvent(DWORD event) { return HandleConsoleEvent(event) ? TRUE : FALSE; }

}  // namespace

bool HandleConsoleEvent(unsigned long event) {
    switch (event) {
        case CTRL_C_EVENT:
            NoteStopSignal(SIGINT);
            return true;
        case CTRL_BREAK_EVENT:
            NoteStopSignal(SIGBREAK);
            return true;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            NoteStopSignal(SIGTERM);
            // The process ends when this returns: first let the command
            // reach its safe point and restart the device.
            if (ScopeEnded()) WaitForSingleObject(ScopeEnded(), kCloseWaitMs);
            return true;
        default:
            return false;
    }
}

SignalScope::SignalScope() {
    ClearStopSignals();
    gArmed = false;
    if (ScopeEnded()) ResetEvent(ScopeEnded());
}

SignalScope::~SignalScope() {
    if (ScopeEnded()) SetEvent(ScopeEnded());
    if (gArmed) SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    gArmed = false;
}

void ArmStopSignals() {
    if (gArmed) return;
    gArmed = SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
}

}  // namespace zaz::cli
