#include "core/update/firmware_update.h"

#include <fstream>

#include "core/link/frames.h"
#include "core/text/translate.h"

namespace zaz {
namespace {

void StillInUpdateMode(Log& log) {
    log.addLine(Tr("Gerät ist noch im Updatemodus! Verlassen durch Ausschalten!"));
}

}  // namespace

UpdateModeResult EnterUpdateMode(LinkContext& link, FtHandle handle, std::uint8_t* buffer,
                                 bool* answered) {
    const Frame command = CommandFrame(frame::kCmdBootloader);
    WriteBytes(link.api, handle, command.data(), static_cast<std::uint32_t>(command.size()));
    ReadBytes(link.api, handle, buffer, frame::kEchoLength);
    std::uint8_t answer = 0;
    const int got = ReadBytes(link.api, handle, &answer, frame::kBootloaderReplyLength);
    if (answered) *answered = got == static_cast<int>(frame::kBootloaderReplyLength);
    return got < 0 ? UpdateModeResult::ReadFailed : UpdateModeResult::InUpdateMode;
}

ImageLoad ReadUpdateImage(const std::string& path, UpdateImage& image,
                          std::vector<std::string>* messages, const AreaInit& initArea) {
    // Binary: the reader itself reads CR LF as one line end.
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) return ImageLoad::CannotOpen;
    if (!image.init(initArea)) return ImageLoad::NoMemory;
    const int result =
        hex2bin(file, static_cast<int>(image.areas.size()), image.areas.data(), messages);
    return result == 0 ? ImageLoad::Ok : ImageLoad::NotHex;
}

FirmwareUpdateResult RunFirmwareUpdate(FirmwareUpdateContext& context, const std::string& path) {
    FirmwareUpdateResult result;
    Log& log = context.log;
    UpdateImage image;
    result.load = ReadUpdateImage(path, image, nullptr, context.initArea);
    switch (result.load) {
        case ImageLoad::Ok:
            break;
        case ImageLoad::CannotOpen:
            log.addLine(Tr("Fehler: kann Datei nicht öffnen"));
            StillInUpdateMode(log);
            return result;
        case ImageLoad::NoMemory:
            log.addLine(Tr("Fehler: kein Speicher für das Update-Abbild"));
            StillInUpdateMode(log);
            return result;
        case ImageLoad::NotHex:
            // A partial image must never reach the device.
            log.addLine(Tr("Fehler: Datei %s ist kein gueltges Hex-File\n", path));
            StillInUpdateMode(log);
            return result;
    }

    const FtHandle handle = OpenAdapter(context.link.api, context.comPort, kLinkBaud);
    result.adapterOpened = handle != 0;
    if (handle == 0) return result;
    BootloaderLink boot{context.link, handle, log};
    result.transfer = ProgramBlocks(boot, image, context.observer);
    CloseAdapter(context.link, handle);
    if (result.transfer == TransferOutcome::NothingToSend) StillInUpdateMode(log);
    return result;
}

}  // namespace zaz
