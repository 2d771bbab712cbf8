// The steps of send and verify, which provision takes as well: a settings
// file read and merged over the device's own settings, then sent with
// read-back or compared with what the device holds.
#include "cli/settings_steps.h"

#include <algorithm>
#include <string>
#include <vector>

#include "cli/cli_device.h"
#include "cli/exit_codes.h"
#include "cli/json_report.h"
#include "core/settings/editor_rules.h"
#include "core/settings/settings_exchange.h"
#include "core/settings/settings_fields.h"
#include "core/settings/settings_file.h"
#include "core/text/translate.h"

namespace zaz::cli {

namespace {

std::string KeyList(const std::vector<std::string>& keys) {
    std::string list;
    for (const std::string& key : keys) list += (list.empty() ? "" : ", ") + key;
    return list;
}

// The record the window would send after loading the file: the controls'
// ranges and steps, the level rule, byte 6 as the device kind reads it.
SettingsRecord RecordToSend(const SettingsRecord& fromFile, const StatusBlock& device) {
    return editor::ApplyEditorRules(fromFile, device.sensitivityDevice());
}

}  // namespace

// A file without settings is refused, and so is one that names none of the
// record's keys: sending or comparing it would use values that nobody chose.
// A key whose value is no integer is refused rather than sent as 0.
bool LoadCliSettingsFile(CliSession& session, const std::string& path, SettingsFileData& data,
                         SettingsFileNumbers& numbers) {
    std::string error;
    if (ReadSettingsFile(path, data, &numbers, error) != SettingsFileRead::kOk) {
        session.fail(error);
        return false;
    }
    if (std::ranges::none_of(numbers.named, [](bool named) { return named; })) {
        session.fail(
            Tr("%s nennt keinen Schlüssel der Einstellungen (wie On, Off, FlashTime).", path));
        return false;
    }
    const std::vector<std::string> bad = KeysNotIntegers(numbers);
    for (const std::string& key : bad) {
        session.fail(Tr("%s: der Wert von %s ist keine ganze Zahl.", path, key));
    }
    return bad.empty();
}

// Only the keys the file names change: the others keep the device's values
// from the connect, and the line says which.
void MergeCliSettingsOverDevice(CliSession& session, SettingsFileData& file,
                                SettingsFileNumbers& numbers, const StatusBlock& device,
                                bool sending) {
    const std::vector<std::string> kept = MergeFileOver(file, numbers, device.settings);
    if (!kept.empty()) {
        session.log.addLine(sending
                                ? Tr("Nicht in der Datei, das Gerät behält: %s", KeyList(kept))
                                : Tr("Nicht in der Datei, nicht verglichen: %s", KeyList(kept)));
    }
    if (session.report) session.report->kept(kept);
}

int SendCliRecord(CliSession& session, const SettingsFileData& file,
                  const SettingsFileNumbers& numbers, const StatusBlock& device) {
    const EditedFileRecord edited = EditFileRecord(file, numbers, device.sensitivityDevice());
    const SettingsRecord& record = edited.record;
    const std::vector<FieldDifference> adjusted = DifferingFields(file.record, record);
    for (const ChangedValue& d : edited.changed) {
        session.log.addLine(ChangedValueLine(d, ChangedValueUse::Sent));
    }
    LinkContext link{session.api, session.clock};
    ReplyBuffer buffer{};
    // The cell writes and their read-back are one unit: a stop signal never
    // leaves half a record in the device, it is only noted.
    int cellsWritten = 0;
    const SendResult result = SendSettings(
        link, session.link, record, session.log, [&] { return ReadCliSettings(session, buffer); },
        [&](int) {
            ++cellsWritten;
            session.cellWrittenAtMs = session.clock.nowMs();
        });
    if (session.report) session.report->sent(record, adjusted, result.differing, cellsWritten);
    if (result.ok()) return kExitOk;
    if (result.adapterLost) return kExitNoAdapter;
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

}  // namespace zaz::cli
