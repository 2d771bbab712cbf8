/*
 * Turns the result of ReadUpdateImage into an exit status, writing each refusal as session failure
 * lines, so every command that loads a firmware image reports a bad file the same way.
 */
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
            // Only the reader's first message is added to the cannot-open line, while for NotHex
            // each message becomes its own failure line.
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
    // Reached only by a value outside the listed ImageLoad cases, which still counts as a file
    // error.
    return kExitFile;
}

void ReportSkippedData(CliSession& session, const UpdateImage& image) {
    zaz::ReportSkippedData(session.log, image);
}

}  // namespace zaz::cli
