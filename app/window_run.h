#pragma once
// The window program's run after its start-up checks: both windows, the
// message loop, and the end of the run while the main window still stands
// (preferences, link, the bench's write-back, the trace). SIGTERM, SIGINT and
// SIGHUP end it as a close request does.
class QString;

namespace zaz {

class Prompts;
struct Backend;
class Clock;

// Exit statuses of the window program.
inline constexpr int kWindowExitStartFailed = 1;
inline constexpr int kWindowExitBadFile = 3;  // also a bench that could not be written back

// Builds both windows and runs the loop; returns the program's exit status:
// 0, kWindowExitStartFailed, kWindowExitBadFile when the end of the run
// failed, or 128 + the signal that ended the window.
int RunWindows(Backend& backend, Clock& clock, Prompts& prompts, bool quitWhenShown);

// Shows a start-up failure on standard error and in a message box.
void ShowStartError(const QString& text);

}  // namespace zaz
