// read [--save FILE]: connect, read the settings and print them as a
// settings file (or save them), with the device's status on standard error.
#include <string_view>

#include "cli/cli_device.h"
#include "cli/cli_signals.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "core/settings/settings_file.h"
#include "core/text/translate.h"

namespace zaz::cli {

namespace {

// "--save FILE" or "--save=FILE"; nothing to print to standard output.
bool SavePath(const CommandArgs& args, std::string& path) {
    if (args.empty()) return true;
    if (args.size() == 2 && args[0] == "--save") {
        path = args[1];
        return !path.empty();
    }
    constexpr std::string_view kSaveIs = "--save=";
    if (args.size() == 1 && args[0].starts_with(kSaveIs)) {
        path = args[0].substr(kSaveIs.size());
        return !path.empty();
    }
    return false;
}

// The status bits by name, as the window's status pictures show them.
std::string StatusBits(std::uint8_t status) {
    namespace sb = status_block;
    const struct {
        std::uint8_t bit;
        const char* name;
    } bits[] = {{sb::kInput1, N_("Eingang 1")},  {sb::kInput2, N_("Eingang 2")},
                {sb::kLedRed, N_("LED rot")},    {sb::kLedGreen, N_("LED grün")},
                {sb::kLedBlue, N_("LED blau")},  {sb::kButton, N_("Taster gedrückt")},
                {sb::kOutput, N_("Ausgang ein")}};
    std::string names;
    for (const auto& b : bits) {
        if (!(status & b.bit)) continue;
        if (!names.empty()) names += ", ";
        names += Translate(b.name);
    }
    return names.empty() ? "-" : names;
}

void LogStatus(Log& log, const StatusBlock& block) {
    const IdentityTexts id = IdentityLabelTexts(block.identity);
    log.addLine(Tr("Gerät: %s %s, benötigt Manager %s", id.version, id.id, id.required));
    log.addLine(block.sensitivityDevice() ? Tr("Geräteart: Empfindlichkeit")
                                          : Tr("Geräteart: Messgerät"));
    if (!block.sensitivityDevice()) log.addLine(ValuesLine(block));
    log.addLine(Tr("Zähler: %lu", static_cast<unsigned long>(block.counter)));
    log.addLine(Tr("Status: 0x%02X (%s)", block.status, StatusBits(block.status)));
    if (block.needsCalibration()) log.addLine(Tr("Gerät muss kalibriert werden !!!"));
}

}  // namespace

std::vector<std::string> SaveOptionFile(const CommandArgs& args) {
    std::string path;
    if (!SavePath(args, path) || path.empty()) return {};
    return {path};
}

int RunRead(CliSession& session, const CommandArgs& args) {
    std::string path;
    if (!SavePath(args, path)) {
        session.fail(Tr("Aufruf: read [--save FILE]"));
        return kExitUsage;
    }
    // Standard output carries the settings file; every log line goes to
    // standard error.
    StreamLog errLog(session.err);
    CliSession quiet{session.api,     session.clock, errLog,      session.err,
                     session.options, session.link,  session.data};
    quiet.report = session.report;
    ReadResult read;
    int status = ConnectCliDevice(quiet, &read);
    if (status == kExitOk) {
        // The connect's read was the last exchange; what remains is output.
        NoteWorkComplete();
        LogStatus(errLog, read.block);
        SettingsFileData data{read.block.settings, Translate("Ausgelesene Werte Nr.") + "1"};
        std::string error;
        if (path.empty() && session.report) {
            // The settings are in the JSON document.
        } else if (path.empty() && session.data) {
            *session.data << SettingsFileText(data);
        } else if (!SaveSettingsFile(path, data, error)) {
            quiet.fail(error);
            status = kExitFile;
        }
    }
    status = FinishCliDevice(quiet, status);
    session.link = quiet.link;
    return status;
}

}  // namespace zaz::cli
