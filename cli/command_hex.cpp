// hex FILE [--bin OUT]: reads a firmware file into the update image as the
// update would, prints what it holds and how many blocks a flash would send,
// and optionally writes the whole 16,384-byte image.
#include <cstdio>

#include "cli/cli_signals.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/firmware_file.h"
#include "cli/json_report.h"
#include "cli/service_args.h"
#include "core/files/atomic_file.h"
#include "core/text/translate.h"
#include "core/update/block_transfer.h"

namespace zaz::cli {

namespace {

std::string Hex4(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

void PrintArea(CliSession& session, const char* name, const HexArea& area) {
    std::string line = Tr(name) + " " + Hex4(area.start) + "-" + Hex4(area.end) + ": lowWritten " +
                       Hex4(area.lowWritten) + ", highWritten " + Hex4(area.highWritten);
    if (!area.written()) line += " " + Tr("(nichts geschrieben)");
    session.log.addLine(line);
}

enum class ImageWrite { kWritten, kFailed, kStopped };

// Application area, then top area: the image from address 0 to 0x3FFF,
// written as settings files are: the whole image or the old file. A stop
// signal noted before the rename abandons the temporary file.
ImageWrite WriteImage(const UpdateImage& image, const std::string& path, std::string& reason) {
    ArmStopSignals();
    AtomicFileWriter writer;
    if (!writer.begin(path, reason)) return ImageWrite::kFailed;
    for (const HexArea& area : image.areas) {
        const std::string_view bytes(reinterpret_cast<const char*>(area.bytes.data()),
                                     area.bytes.size());
        if (!writer.write(bytes, reason)) return ImageWrite::kFailed;
    }
    if (StopRequested()) return ImageWrite::kStopped;  // the writer removes its file
    if (!writer.commit(reason)) return ImageWrite::kFailed;
    NoteWorkComplete();
    return ImageWrite::kWritten;
}

}  // namespace

std::vector<std::string> HexFiles(const CommandArgs& args) {
    if (args.empty()) return {};
    std::vector<std::optional<std::string>> given;
    if (!ParseCommandOptions(CommandArgs(args.begin() + 1, args.end()), {"--bin"}, given) ||
        !given[0]) {
        return {args[0]};
    }
    return {args[0], *given[0]};
}

int RunHex(CliSession& session, const CommandArgs& args) {
    std::vector<std::optional<std::string>> given;
    if (args.empty() ||
        !ParseCommandOptions(CommandArgs(args.begin() + 1, args.end()), {"--bin"}, given)) {
        session.fail(Tr("Aufruf: hex FILE [--bin OUT]"));
        return kExitUsage;
    }
    const std::string& path = args[0];
    UpdateImage image;
    if (const int status = LoadFirmwareFile(session, path, image); status != kExitOk) {
        return status;
    }
    session.log.addLine(Tr("Datei %s: hex2bin 0", path));
    PrintArea(session, N_("Programmbereich"), image.application());
    PrintArea(session, N_("Oberer Bereich"), image.top());
    const int blocks = BlockCount(image.application());
    if (session.report) session.report->image(path, image, blocks);
    session.log.addLine(Tr("Blöcke für den Bootloader: %d", blocks));
    ReportSkippedData(session, image);
    if (given[0]) {
        std::string reason;
        const ImageWrite written = WriteImage(image, *given[0], reason);
        if (written == ImageWrite::kStopped) {
            session.fail(Tr("Abgebrochen durch %s.", StopSignalName()));
            return StopExitStatus();
        }
        if (written == ImageWrite::kFailed) {
            session.fail(Tr("Fehler: kann Datei %s nicht schreiben", *given[0]) + ": " + reason);
            return kExitFile;
        }
        session.log.addLine(
            Tr("Abbild (%d Bytes) in %s geschrieben", image::kImageSize, *given[0]));
    }
    if (blocks == 0) {
        session.fail(Tr("Die Datei enthält keine Daten für den Programmbereich"));
        return kExitFile;
    }
    return kExitOk;
}

}  // namespace zaz::cli
