#pragma once
// The steps of a firmware update that do not depend on a front end: switching
// the device into its bootloader, reading the firmware file into the update
// image, and programming it over a link opened for the transfer alone.
#include <cstdint>
#include <string>
#include <vector>

#include "core/link/link.h"
#include "core/log.h"
#include "core/update/block_transfer.h"
#include "core/update/update_image.h"

namespace zaz {

// What brings a device back after an update that transferred nothing: the
// window's Verbinden, or the restart with which a command ends.
enum class UpdateRecovery { Connect, ClosingRestart };

enum class UpdateModeResult {
    InUpdateMode,  // also when the device let the answer's time-out pass
    ReadFailed,    // the library reported an error reading the answer
};

// Sends the update-mode command FA FF F9, reads its echo into `buffer`
// (at least 3 bytes) and the one answer byte, whose value is not examined.
// `answered`, when given, tells whether that byte came within the time-out.
UpdateModeResult EnterUpdateMode(LinkContext& link, FtHandle handle, std::uint8_t* buffer,
                                 bool* answered = nullptr);

// The first line of an update, written before the front end makes sure of
// its link.
void AnnounceUpdateMode(Log& log);

// The update-mode entry as both front ends run it over their open link
// `handle`. A failed read writes its error line, beeps through `observer` and
// returns false: the device is not taken as switched (a library error adds
// AdapterLostLine() and sets `link.adapterLost`). A device that let the
// answer's time-out pass is taken as in update mode (it may already be in
// its bootloader, whose handshake then still answers); `sayNoAnswer` adds a
// line that says so. After true the caller closes its link and writes
// ReportInUpdateMode.
bool SwitchToUpdateMode(LinkContext& link, FtHandle handle, std::uint8_t* buffer, Log& log,
                        TransferObserver& observer, bool sayNoAnswer);

// The line that says the device now waits in its bootloader.
void ReportInUpdateMode(Log& log);

// The line that says the device is left in its bootloader and how to leave
// it; the front end writes it as a plain or an error line.
std::string StillInUpdateModeLine();

// Opens the link again after the transfer, at the link's speed, for the
// work after the update; 0 when the adapter does not open.
FtHandle ReopenLink(LinkContext& link, std::uint32_t comPort);

enum class ImageLoad {
    Ok,
    CannotOpen,
    NoMemory,  // an area's buffer could not be allocated
    NotHex,    // the reader failed; the image must not be programmed
};

// Sets the image up afresh and reads the file at `path` into it. The
// reader's own reason, or why the file cannot be opened, goes to `messages`
// when given.
ImageLoad ReadUpdateImage(const std::string& path, UpdateImage& image,
                          std::vector<std::string>* messages,
                          const AreaInit& initArea = InitHexArea);

struct FirmwareUpdateContext {
    LinkContext& link;
    Log& log;
    std::uint32_t comPort;
    TransferObserver& observer;
    AreaInit initArea = InitHexArea;
    UpdateRecovery recovery = UpdateRecovery::Connect;
};

struct FirmwareUpdateResult {
    ImageLoad load = ImageLoad::CannotOpen;
    bool adapterOpened = false;
    TransferOutcome transfer = TransferOutcome::NothingToSend;  // when the transfer ran
    int confirmedBlocks = 0;                                    // as ProgramBlocks counted them
    int blocks = 0;                                             // of the image
};

// True when the bootloader never answered the handshake: not a block went
// out, so the firmware in the device is unchanged, and whether the device
// waits in its bootloader at all is not known.
inline bool NothingTransferred(TransferOutcome outcome) {
    return outcome == TransferOutcome::HandshakeFailed;
}

// What the log says after a transfer that did not complete. When nothing was
// transferred (NothingTransferred): that the firmware is unchanged and what
// brings the device back (`recovery`). Otherwise how many blocks the
// bootloader confirmed, that the firmware in the device is incomplete
// (possibly so before the first confirmed block; possibly faulty when every
// block arrived but some only after a resend) and that the update must be
// repeated, and how the device is left: while the bootloader still waits
// for its end frame, still in update mode; after a lost adapter, without
// supply, to be connected again. Nothing after a completed transfer.
void ReportUnfinishedUpdate(Log& log, TransferOutcome outcome, int confirmedBlocks, int blocks,
                            UpdateRecovery recovery = UpdateRecovery::ClosingRestart);

// One line with the data bytes of the records the reader skipped (outside
// the image or across an area's bound), when there were any: the update
// reads such a file without a word otherwise.
void ReportSkippedData(Log& log, const UpdateImage& image);

// True when the bootloader still waits after `outcome`: it got no end frame.
bool StillInBootloader(TransferOutcome outcome);

// The risk notice a front end has the technician accept before an update,
// translated.
std::string UpdateRiskNotice();

// Reads the file, and only when it is a valid image opens a link of its own
// to the adapter `comPort`, programs the application area and closes the
// link again. Every way out is written to the log, a transfer that did not
// complete with ReportUnfinishedUpdate's lines; skipped data bytes follow
// the transfer's outcome message.
FirmwareUpdateResult RunFirmwareUpdate(FirmwareUpdateContext& context, const std::string& path);

}  // namespace zaz
