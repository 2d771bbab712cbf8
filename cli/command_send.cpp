// send FILE / verify FILE: the settings of a settings file as the window
// would send them after loading it, written with read-back, or compared with
// what the device holds.
#include "cli/cli_device.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/json_report.h"
#include "cli/settings_fields.h"
#include "core/settings/editor_rules.h"
#include "core/settings/settings_file.h"
#include "core/text/translate.h"

namespace zaz::cli {

namespace {

bool LoadFile(CliSession& session, const std::string& path, SettingsFileData& data) {
    std::string error;
    if (LoadSettingsFile(path, data, error)) return true;
    session.fail(error);
    return false;
}

// The record the window would send after loading the file: the controls'
// ranges and steps, the level rule, byte 6 as the device kind reads it.
SettingsRecord RecordToSend(const SettingsRecord& fromFile, const StatusBlock& device) {
    return editor::ApplyEditorRules(fromFile, device.sensitivityDevice());
}

int SendRecord(CliSession& session, const SettingsFileData& file, const StatusBlock& device) {
    const SettingsRecord record = RecordToSend(file.record, device);
    const std::vector<FieldDifference> adjusted = DifferingFields(file.record, record);
    for (const FieldDifference& d : adjusted) {
        session.log.addLine(
            Tr("%s: %d aus der Datei wird als %d gesendet.", d.key, d.first, d.second));
    }
    LinkContext link{session.api, session.clock};
    ReplyBuffer buffer{};
    const SendResult result = SendSettings(
        link, session.link, record, session.log,
        [&] { return ReadSettings(link, session.link, buffer, session.log, false); },
        [&](int) { session.cellWrittenAtMs = session.clock.nowMs(); });
    if (session.report) session.report->sent(record, adjusted, result.differing);
    if (result.ok()) return kExitOk;
    for (std::size_t i : result.differing) {
        session.err << Tr("Zelle %d (%s) hält den gesendeten Wert nicht.", static_cast<int>(i),
                          std::string(SettingsRecord::kFieldNames[i]))
                    << '\n';
    }
    return kExitDevice;
}

int VerifyRecord(CliSession& session, const SettingsFileData& file, const StatusBlock& device) {
    const SettingsRecord expected = RecordToSend(file.record, device);
    const std::vector<FieldDifference> differences = DifferingFields(device.settings, expected);
    if (session.report) session.report->differences(differences);
    for (const FieldDifference& d : differences) {
        session.log.addLine(Tr("%s: Gerät %d, Datei %d", d.key, d.first, d.second));
    }
    if (!differences.empty()) return kExitDevice;
    session.log.addLine(Tr("Das Gerät hält die Einstellungen der Datei."));
    return kExitOk;
}

}  // namespace

int RunSend(CliSession& session, const CommandArgs& args) {
    SettingsFileData file;
    if (!LoadFile(session, args.at(0), file)) return kExitFile;
    if (const int status = ConfirmCli(
            session, Translate("ACHTUNG:\nSollen alle Einstellungen übertragen werden ?\n"));
        status != kExitOk) {
        return status;
    }
    ReadResult read;
    int status = ConnectCliDevice(session, &read);
    if (status == kExitOk) status = SendRecord(session, file, read.block);
    return FinishCliDevice(session, status);
}

int RunVerify(CliSession& session, const CommandArgs& args) {
    SettingsFileData file;
    if (!LoadFile(session, args.at(0), file)) return kExitFile;
    ReadResult read;
    int status = ConnectCliDevice(session, &read);
    if (status == kExitOk) status = VerifyRecord(session, file, read.block);
    return FinishCliDevice(session, status);
}

}  // namespace zaz::cli
