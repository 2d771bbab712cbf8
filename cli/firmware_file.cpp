#include "cli/firmware_file.h"

#include "cli/exit_codes.h"
#include "core/text/translate.h"
#include "core/update/firmware_update.h"

namespace zaz::cli {

int LoadFirmwareFile(CliSession& session, const std::string& path, UpdateImage& image) {
    std::vector<std::string> messages;
    switch (ReadUpdateImage(path, image, &messages)) {
        case ImageLoad::Ok:
            return kExitOk;
        case ImageLoad::CannotOpen: {
            std::string line = Tr("Fehler: kann Datei nicht öffnen") + ": " + path;
            if (!messages.empty()) line += ": " + messages.front();
            session.fail(line);
            return kExitFile;
        }
        case ImageLoad::NoMemory:
            session.fail(Tr("Fehler: kein Speicher für das Update-Abbild"));
            return kExitFile;
        case ImageLoad::NotHex:
            for (const std::string& message : messages) session.fail(message);
            return kExitFile;
    }
    return kExitFile;
}

void ReportSkippedData(CliSession& session, const UpdateImage& image) {
    if (image.skippedBytes == 0) return;
    session.log.addLine(
        TrN("Übersprungen: %llu Datenbyte in Datensätzen außerhalb von "
            "0x0000-0x3FFF oder über eine Bereichsgrenze (0x39FF/0x3A00, 0x3FFF)",
            "Übersprungen: %llu Datenbytes in Datensätzen außerhalb von "
            "0x0000-0x3FFF oder über eine Bereichsgrenze (0x39FF/0x3A00, 0x3FFF)",
            static_cast<unsigned long>(image.skippedBytes),
            static_cast<unsigned long long>(image.skippedBytes)));
}

}  // namespace zaz::cli
