// send FILE / verify FILE: the settings of a settings file as the window
// would send them after loading it, written with read-back, or compared with
// what the device holds.
#include "cli/cli_device.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/json_report.h"
#include "cli/settings_steps.h"
#include "core/settings/editor_rules.h"
#include "core/settings/settings_exchange.h"
#include "core/settings/settings_fields.h"
#include "core/settings/settings_file.h"
#include "core/text/translate.h"

namespace zaz::cli {

// A file without settings is refused: sending or comparing it would use
// values that nobody chose.
bool LoadCliSettingsFile(CliSession& session, const std::string& path, SettingsFileData& data,
                         SettingsFileNumbers* numbers) {
    std::string error;
    if (ReadSettingsFile(path, data, numbers, error) == SettingsFileRead::kOk) return true;
    session.fail(error);
    return false;
}

namespace {

// The record the window would send after loading the file: the controls'
// ranges and steps, the level rule, byte 6 as the device kind reads it.
SettingsRecord RecordToSend(const SettingsRecord& fromFile, const StatusBlock& device) {
    return editor::ApplyEditorRules(fromFile, device.sensitivityDevice());
}

}  // namespace

int SendCliRecord(CliSession& session, const SettingsFileData& file,
                  const SettingsFileNumbers& numbers, const StatusBlock& device) {
    const SettingsRecord record = RecordToSend(file.record, device);
    const std::vector<FieldDifference> adjusted = DifferingFields(file.record, record);
    for (const ChangedValue& d : ChangedValues(numbers, record)) {
        session.log.addLine(
            Tr("%s: %d aus der Datei wird als %d gesendet.", d.key, d.inFile, d.sent));
    }
    LinkContext link{session.api, session.clock};
    ReplyBuffer buffer{};
    const SendResult result = SendSettings(
        link, session.link, record, session.log, [&] { return ReadCliSettings(session, buffer); },
        [&](int) { session.cellWrittenAtMs = session.clock.nowMs(); });
    if (session.report) session.report->sent(record, adjusted, result.differing);
    if (result.ok()) return kExitOk;
    for (std::size_t i : result.differing) {
        session.fail(Tr("Zelle %d (%s) hält den gesendeten Wert nicht.", static_cast<int>(i),
                        std::string(SettingsRecord::kFieldNames[i])));
    }
    return kExitDevice;
}

// A key passes when the device holds the file's own value (after the
// low-bits rule) or the value that send would make of it: a file read from
// the device and a file sent to it both verify.
int VerifyCliRecord(CliSession& session, const SettingsFileData& file, const StatusBlock& device) {
    const SettingsRecord sent = RecordToSend(file.record, device);
    std::vector<FieldDifference> differences;
    for (std::size_t i = 0; i < SettingsRecord::kSize; ++i) {
        if (!StartsField(i)) continue;
        const int held = FieldValue(device.settings, i);
        const int inFile = FieldValue(file.record, i);
        const int sending = FieldValue(sent, i);
        if (held == inFile || held == sending) continue;
        const std::string key(SettingsRecord::kFieldNames[i]);
        session.fail(inFile == sending ? Tr("%s: Gerät %d, Datei %d", key, held, inFile)
                                       : Tr("%s: Gerät %d, Datei %d (gesendet als %d)", key, held,
                                            inFile, sending));
        differences.push_back(FieldDifference{key, held, inFile});
    }
    if (session.report) session.report->differences(differences);
    if (!differences.empty()) return kExitDevice;
    session.log.addLine(Tr("Das Gerät hält die Einstellungen der Datei."));
    return kExitOk;
}

int RunSend(CliSession& session, const CommandArgs& args) {
    SettingsFileData file;
    SettingsFileNumbers numbers;
    if (!LoadCliSettingsFile(session, args.at(0), file, &numbers)) return kExitFile;
    if (const int status = ConfirmCli(session, SendQuestion()); status != kExitOk) {
        return status;
    }
    ReadResult read;
    int status = ConnectCliDevice(session, &read);
    if (status == kExitOk) status = SendCliRecord(session, file, numbers, read.block);
    return FinishCliDevice(session, status);
}

int RunVerify(CliSession& session, const CommandArgs& args) {
    SettingsFileData file;
    if (!LoadCliSettingsFile(session, args.at(0), file)) return kExitFile;
    ReadResult read;
    int status = ConnectCliDevice(session, &read);
    if (status == kExitOk) status = VerifyCliRecord(session, file, read.block);
    return FinishCliDevice(session, status);
}

}  // namespace zaz::cli
