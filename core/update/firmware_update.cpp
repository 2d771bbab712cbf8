/*
 * Runs the device-independent steps of a firmware update. The bootloader command goes over the
 * front end's open link. The Intel HEX file is read into a two-area UpdateImage. RunFirmwareUpdate
 * then opens a link of its own, hands the application area to ProgramBlocks and closes the link
 * again. Every way out ends as log lines, with ReportSkippedData and ReportUnfinishedUpdate
 * turning the TransferOutcome and the confirmed-block count into what the firmware in the device
 * now is and how the device comes back. A lost adapter is tracked in the shared LinkContext's
 * adapterLost flag.
 */
#include "core/update/firmware_update.h"

#include <istream>

#include "core/files/text_file.h"
#include "core/link/frames.h"
#include "core/text/translate.h"

namespace zaz {
namespace {

void StillInUpdateMode(Log& log) { log.addLine(StillInUpdateModeLine()); }

}  // namespace

UpdateModeResult EnterUpdateMode(LinkContext& link, FtHandle handle, std::uint8_t* buffer,
                                 bool* answered) {
    // Cleared first so that adapterLost afterwards reflects only this command's reads, which
    // SwitchToUpdateMode checks.
    ClearAdapterLost(link);
    const Frame command = CommandFrame(frame::kCmdBootloader);
    WriteBytes(link.api, handle, command.data(), static_cast<std::uint32_t>(command.size()));
    // The command's echo lands in the caller's buffer and is not looked at; only the byte after it
    // is the answer.
    ReadBytes(link.api, handle, buffer, frame::kEchoLength);
    std::uint8_t answer = 0;
    const int got = ReadBytes(link.api, handle, &answer, frame::kBootloaderReplyLength);
    // A time-out returns fewer bytes than asked rather than a negative count, so answered is false
    // while the result below is still InUpdateMode.
    if (answered) *answered = got == static_cast<int>(frame::kBootloaderReplyLength);
    // Only the library's own error code marks the adapter lost; any other negative count fails the
    // read without setting it.
    if (got == link_result::kLibraryError) link.adapterLost = true;
    return got < 0 ? UpdateModeResult::ReadFailed : UpdateModeResult::InUpdateMode;
}

void AnnounceUpdateMode(Log& log) { log.addLine(Tr("-> schalte Gerät in den Updatemodus !")); }

bool SwitchToUpdateMode(LinkContext& link, FtHandle handle, std::uint8_t* buffer, Log& log,
                        TransferObserver& observer, bool sayNoAnswer) {
    bool answered = false;
    // Only ReadFailed stops here; a missing answer still counts as switched.
    if (EnterUpdateMode(link, handle, buffer, &answered) == UpdateModeResult::ReadFailed) {
        log.addError(Tr("-> AUFRUF Updatemodus FEHLGESCHLAGEN!"));
        if (link.adapterLost) log.addError(AdapterLostLine());
        observer.beep(Beep::Exclamation);
        return false;
    }
    if (sayNoAnswer && !answered) log.addLine(Tr("Keine Antwort auf den Updatemodus-Befehl!"));
    return true;
}

void ReportInUpdateMode(Log& log) { log.addLine(Tr("Gerät ist im Updatemodus!")); }

std::string StillInUpdateModeLine() {
    return Tr("Gerät ist noch im Updatemodus! Verlassen durch Ausschalten!");
}

FtHandle ReopenLink(LinkContext& link, std::uint32_t comPort) {
    return OpenAdapter(link.api, comPort, kLinkBaud);
}

bool StillInBootloader(TransferOutcome outcome) {
    switch (outcome) {
        case TransferOutcome::HandshakeFailed:
        case TransferOutcome::UnknownAnswer:
        case TransferOutcome::TooManyFaultyAnswers:
        case TransferOutcome::EndFrameLost:
        case TransferOutcome::Stopped:
            return true;
        case TransferOutcome::Programmed:
        case TransferOutcome::ProgrammedAfterResends:
        case TransferOutcome::NothingToSend:
        case TransferOutcome::AdapterLost:  // the device lost its supply with the adapter
            return false;
    }
    return false;
}

void ReportUnfinishedUpdate(Log& log, TransferOutcome outcome, int confirmedBlocks, int blocks,
                            UpdateRecovery recovery) {
    // Checked before anything else: a failed handshake also has confirmedBlocks 0 and would
    // otherwise get the possibly-incomplete lines below.
    if (NothingTransferred(outcome)) {
        log.addLine(Tr("Es wurde nichts übertragen: die Firmware im Gerät ist unverändert."));
        log.addError(recovery == UpdateRecovery::Connect
                         ? Tr("Ob das Gerät im Updatemodus wartet, ist nicht bekannt: Verbinden "
                              "startet es neu.")
                         : Tr("Ob das Gerät im Updatemodus wartet, ist nicht bekannt: der "
                              "Neustart am Ende startet es neu."));
        return;
    }
    // Every block arrived, so neither the block count nor the update-mode line is written.
    if (outcome == TransferOutcome::ProgrammedAfterResends) {
        log.addError(
            Tr("Die Firmware im Gerät ist möglicherweise fehlerhaft: das Update muss wiederholt "
               "werden!"));
        return;
    }
    const bool adapterLost = outcome == TransferOutcome::AdapterLost;
    // Programmed and NothingToSend end here without a line; AdapterLost is no bootloader state but
    // still gets the incomplete-firmware lines.
    if (!StillInBootloader(outcome) && !adapterLost) return;
    log.addLine(Tr("Vom Bootloader bestätigt: %d von %d Blöcken", confirmedBlocks, blocks));
    // Before the first confirmed block nobody knows whether the bootloader
    // has touched the firmware yet.
    log.addError(
        confirmedBlocks == 0
            ? Tr("Die Firmware im Gerät ist möglicherweise unvollständig: das Update muss "
                 "wiederholt werden!")
            : Tr("Die Firmware im Gerät ist unvollständig: das Update muss wiederholt werden!"));
    // The second error line says how the device is left: without supply after a lost adapter,
    // otherwise still waiting in its bootloader.
    log.addError(adapterLost ? Tr("Mit dem Adapter hat das Gerät seine Versorgung verloren: "
                                  "Adapter anschließen, neu verbinden und das Update wiederholen!")
                             : StillInUpdateModeLine());
}

void ReportSkippedData(Log& log, const UpdateImage& image) {
    // No line when every data record fitted into an area.
    if (image.skippedBytes == 0) return;
    log.addLine(
        TrN("Übersprungen: %llu Datenbyte in Datensätzen außerhalb von "
            "0x0000-0x3FFF oder über eine Bereichsgrenze (0x39FF/0x3A00, 0x3FFF)",
            "Übersprungen: %llu Datenbytes in Datensätzen außerhalb von "
            "0x0000-0x3FFF oder über eine Bereichsgrenze (0x39FF/0x3A00, 0x3FFF)",
            static_cast<unsigned long>(image.skippedBytes),
            static_cast<unsigned long long>(image.skippedBytes)));
}

ImageLoad ReadUpdateImage(const std::string& path, UpdateImage& image,
                          std::vector<std::string>* messages, const AreaInit& initArea) {
    // Binary: the reader itself reads CR LF as one line end. Only a regular
    // file is read: a FIFO or a device could block or never end.
    FileFault fault;
    const int fd = OpenRegularFile(path, fault);
    if (fd < 0) {
        if (messages) messages->push_back(FileFaultText(fault));
        return ImageLoad::CannotOpen;
    }
    // The descriptor is read through std::istream, so hex2bin reads it like any stream.
    FileReadBuffer buffer(fd);
    std::istream file(&buffer);
    // init runs only after the file opened; on NoMemory it has released both areas.
    if (!image.init(initArea)) return ImageLoad::NoMemory;
    // Reset because hex2bin only adds to the count.
    image.skippedBytes = 0;
    const int result = hex2bin(file, static_cast<int>(image.areas.size()), image.areas.data(),
                               messages, &image.skippedBytes);
    // Any non-zero result from hex2bin is NotHex, even though the areas may already hold the
    // records before the bad one.
    return result == 0 ? ImageLoad::Ok : ImageLoad::NotHex;
}

FirmwareUpdateResult RunFirmwareUpdate(FirmwareUpdateContext& context, const std::string& path) {
    FirmwareUpdateResult result;
    Log& log = context.log;
    UpdateImage image;
    // No message list: each failure case below writes its own fixed line.
    result.load = ReadUpdateImage(path, image, nullptr, context.initArea);
    switch (result.load) {
        case ImageLoad::Ok:
            break;
        case ImageLoad::CannotOpen:
            log.addLine(Tr("Fehler: kann Datei nicht öffnen"));
            // Every early way out adds the still-in-update-mode line, because no block has been
            // sent.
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
    // A handle of 0 means the adapter did not open; the result then keeps transfer at
    // NothingToSend, and this function logs nothing for it.
    result.adapterOpened = handle != 0;
    if (handle == 0) return result;
    BootloaderLink boot{context.link, handle, log};
    // Counts the application area only; the top area is never sent.
    result.blocks = BlockCount(image.application());
    // confirmedBlocks is filled through the pointer, so the report below can tell how far a failed
    // transfer got.
    result.transfer = ProgramBlocks(boot, image, context.observer, &result.confirmedBlocks);
    // Closed before any report line, whatever the outcome.
    CloseAdapter(context.link, handle);
    // After the outcome message: a completed transfer's report cleared the log.
    ReportSkippedData(log, image);
    // ReportUnfinishedUpdate writes nothing for NothingToSend, so the line that the device is
    // still in update mode comes from here.
    if (result.transfer == TransferOutcome::NothingToSend) StillInUpdateMode(log);
    ReportUnfinishedUpdate(log, result.transfer, result.confirmedBlocks, result.blocks,
                           context.recovery);
    return result;
}

std::string UpdateRiskNotice() {
    return Translate(
        "ACHTUNG:\nDas Update wird auf eigene Gefahr durchgeführt.\n\nWird ein laufendes Update "
        "unterbrochen,\nso ist das Gerät nicht mehr funktionsfähig!\n\nIch erkläre mich damit "
        "einverstanden.\n");
}

}  // namespace zaz
