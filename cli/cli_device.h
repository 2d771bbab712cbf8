#pragma once
// The device side of a command: connecting as the window does (service
// power-up, identify, quiet settings read), the disconnect at the end, and
// the confirmation before a command changes the device.
#include <string>

#include "cli/cli_session.h"
#include "core/settings/settings_exchange.h"

namespace zaz::cli {

// Opens the link, restarts the device in service mode, identifies it and
// reads its settings quietly. kExitOk when connected and read; otherwise the
// exit status after writing why (a failed pin change, no or a wrong answer).
// The status block read stays in `read` when given.
int ConnectCliDevice(CliSession& session, ReadResult* read = nullptr);

// A quiet settings read over the session's link; its failure lines also
// reach standard error.
ReadResult ReadCliSettings(CliSession& session, ReplyBuffer& buffer);

// True when a stop signal arrived that counts as one for this command (for
// a command whose Ctrl-C is a normal end, only SIGTERM or SIGHUP).
bool StopNoted(const CliSession& session);
// True when such a signal arrived before the command's work was complete:
// it ends the work early.
bool StoppedBySignal(const CliSession& session);

// The end of a command that connected: unless --stay, the device restarts in
// its operating mode, after a written cell had its time to store. Returns
// `status`, or the disconnect's failure when `status` was kExitOk. After a
// stop signal it says so before the restart and returns 128 + the signal;
// without one, the work is complete from here on (NoteWorkComplete).
// `restarted` (may be null) says whether the device was put into its
// operating mode, which a stopped run does too.
int FinishCliDevice(CliSession& session, int status, bool* restarted = nullptr);

// Restarts the device in its operating mode over the open link and says so,
// or says why not: kExitOk, kExitDevice (the pins did not switch) or
// kExitNoAdapter (the adapter is gone).
int RestoreOperatingMode(CliSession& session);

// kExitOk when --yes was given or the user answered yes on a terminal;
// kExitUsage with a message when neither --yes nor a terminal can answer;
// kExitDevice when the answer was no.
int ConfirmCli(CliSession& session, const std::string& question);

}  // namespace zaz::cli
