// send FILE / verify FILE: the keys a settings file names over the device's
// own settings, as the window would send them after loading it, written with
// read-back, or compared with what the device holds.
#include "cli/cli_device.h"
#include "cli/cli_signals.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/settings_steps.h"
#include "core/settings/settings_exchange.h"
#include "core/settings/settings_file.h"

namespace zaz::cli {

int RunSend(CliSession& session, const CommandArgs& args) {
    SettingsFileData file;
    SettingsFileNumbers numbers;
    if (!LoadCliSettingsFile(session, args.at(0), file, numbers)) return kExitFile;
    if (const int status = ConfirmCli(session, SendQuestion()); status != kExitOk) {
        return status;
    }
    ReadResult read;
    int status = ConnectCliDevice(session, &read);
    if (status == kExitOk) {
        MergeCliSettingsOverDevice(session, file, numbers, read.block, true);
        status = SendCliRecord(session, file, numbers, read.block);
        // The read-back was send's last exchange: a stop from here on comes
        // after the work.
        NoteWorkComplete();
    }
    return FinishCliDevice(session, status);
}

int RunVerify(CliSession& session, const CommandArgs& args) {
    SettingsFileData file;
    SettingsFileNumbers numbers;
    if (!LoadCliSettingsFile(session, args.at(0), file, numbers)) return kExitFile;
    ReadResult read;
    int status = ConnectCliDevice(session, &read);
    if (status == kExitOk) {
        // The connect's read was the last exchange: the comparison is the rest.
        NoteWorkComplete();
        MergeCliSettingsOverDevice(session, file, numbers, read.block, false);
        status = VerifyCliRecord(session, file, read.block);
    }
    return FinishCliDevice(session, status);
}

}  // namespace zaz::cli
