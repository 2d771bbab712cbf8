#include "core/update/block_transfer.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/link/frames.h"
#include "core/text/translate.h"

namespace zaz {
namespace {

// Reasons for an abort. The unknown answer goes into the message as it is.
constexpr const char* kUnknownAnswer = "Unbekannte Blockantwort";

TransferOutcome Abort(Log& log, const std::string& reason, TransferOutcome outcome) {
    log.addError(Tr("Fehler: %s", reason));
    return outcome;
}

// Notes a library error on the link: the adapter has failed.
int Noted(BootloaderLink& boot, int result) {
    if (result == link_result::kLibraryError) boot.link.adapterLost = true;
    return result;
}

// Reads and drops the echo of `count` bytes just sent; returns ReadBytes'
// result. After a block frame it is not checked: a lost frame shows in the
// answer that follows.
int DropEcho(BootloaderLink& boot, std::uint32_t count) {
    std::array<std::uint8_t, bootloader::kBlockFrameLength> echo{};
    return Noted(boot, ReadBytes(boot.link.api, boot.handle, echo.data(),
                                 std::min<std::uint32_t>(count, echo.size())));
}

// Writes the caption as one log line; the bytes of the exchange are in the
// wire trace when one is open.
void TraceLine(Log& log, const std::string& caption) { log.addLine(caption); }

// TraceLine, then one write of the bytes; returns WriteBytes' result.
int SendTraced(BootloaderLink& boot, const std::string& caption, const std::uint8_t* bytes,
               std::uint32_t count) {
    TraceLine(boot.log, caption);
    return Noted(boot, WriteBytes(boot.link.api, boot.handle, bytes, count));
}

// Two reads of one byte each, then TraceLine. 0 when they delivered `first`
// and `second` in this order, else -1.
int ExpectPair(BootloaderLink& boot, const std::string& caption, std::uint8_t first,
               std::uint8_t second) {
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    const int gotA = Noted(boot, ReadBytes(boot.link.api, boot.handle, &a, 1));
    const int gotB =
        boot.link.adapterLost ? gotA : Noted(boot, ReadBytes(boot.link.api, boot.handle, &b, 1));
    TraceLine(boot.log, caption);
    return gotA == 1 && gotB == 1 && a == first && b == second ? 0 : -1;
}

// One read of one byte, then TraceLine. A byte that arrived is handed back
// in `value`; 0 when it equals what `value` held on entry, else -1.
int ExpectByte(BootloaderLink& boot, const std::string& caption, std::uint8_t& value) {
    const std::uint8_t expected = value;
    std::uint8_t got = 0;
    const int received = Noted(boot, ReadBytes(boot.link.api, boot.handle, &got, 1));
    TraceLine(boot.log, caption);
    if (received != 1) return -1;
    value = got;
    return got == expected ? 0 : -1;
}

}  // namespace

BlockFrame MakeBlockFrame(const HexArea& application, int index) {
    BlockFrame frame{};
    frame[0] = static_cast<std::uint8_t>(index & 0xFF);
    frame[1] = static_cast<std::uint8_t>((index >> 8) & 0xFF);
    const std::size_t first = static_cast<std::size_t>(index) * bootloader::kBlockSize;
    for (std::size_t k = 0; k < bootloader::kBlockSize; ++k) {
        const std::size_t at = first + k;
        frame[2 + k] = at < application.bytes.size() ? application.bytes[at] : image::kFill;
    }
    frame.back() = SumByte(frame.data(), frame.size() - 1);
    return frame;
}

int BlockCount(const HexArea& application) {
    if (!application.hasBuffer() || application.lowWritten > application.highWritten) return 0;
    const std::uint32_t written = application.highWritten - application.start;
    const std::size_t areaBlocks =
        (application.bytes.size() + bootloader::kBlockSize - 1) / bootloader::kBlockSize;
    return static_cast<int>(
        std::min<std::size_t>(written / bootloader::kBlockSize + 1, areaBlocks));
}

std::vector<std::uint8_t> BlockPayload(const HexArea& application) {
    std::vector<std::uint8_t> bytes;
    const int blocks = BlockCount(application);
    bytes.reserve(static_cast<std::size_t>(blocks) * bootloader::kBlockSize);
    for (int index = 0; index < blocks; ++index) {
        const BlockFrame frame = MakeBlockFrame(application, index);
        // Skip the block number (2 bytes) and leave out the check byte.
        bytes.insert(bytes.end(), frame.begin() + 2, frame.begin() + 2 + bootloader::kBlockSize);
    }
    return bytes;
}

namespace {

// The handshake byte goes out; its echo and the handshake answer come back.
bool Handshake(BootloaderLink& boot) {
    const std::uint8_t handshake = bootloader::kHandshake;
    SendTraced(boot, Tr("Verbindungsaufbau"), &handshake, 1);
    if (boot.link.adapterLost) return false;
    const int answer =
        ExpectPair(boot, Tr("Antwort"), bootloader::kHandshake, bootloader::kHandshakeAnswer);
    return answer == 0;
}

// What the block step hands on to the end frame and the report.
struct BlockRun {
    bool runOk = true;    // every block confirmed at its first sending
    std::string caption;  // of the last block sent; the end frame goes out under it
    int confirmed = 0;    // blocks the bootloader confirmed so far
};

TransferOutcome AdapterLost(BootloaderLink& boot) {
    return Abort(boot.log, AdapterLostLine(), TransferOutcome::AdapterLost);
}

// Sends blocks 0..blocks-1 in order, a block answered faulty again. Nothing
// when every block was confirmed, else the outcome of the abort, its message
// written.
std::optional<TransferOutcome> SendBlocks(BootloaderLink& boot, const HexArea& application,
                                          int blocks, TransferObserver& observer, BlockRun& run) {
    int faultyAnswers = 0;  // of the block being sent
    for (int i = 0; i < blocks;) {
        if (observer.stopRequested(i)) return TransferOutcome::Stopped;
        observer.blockStarting(i, i % 2 ? BlockColour::Lime : BlockColour::Yellow);
        const BlockFrame frame = MakeBlockFrame(application, i);
        run.caption = Tr("Block %d von %d", i, blocks);
        SendTraced(boot, run.caption, frame.data(), static_cast<std::uint32_t>(frame.size()));
        if (!boot.link.adapterLost) DropEcho(boot, static_cast<std::uint32_t>(frame.size()));
        if (boot.link.adapterLost) return AdapterLost(boot);

        std::uint8_t answer = bootloader::kAnswerOk;
        const int answered = ExpectByte(boot, Tr("Warte auf Blockprogrammierung:"), answer);
        if (boot.link.adapterLost) return AdapterLost(boot);
        if (answered == 0) {
            boot.log.addLine(Tr("Block ok"));
            run.confirmed = ++i;
            faultyAnswers = 0;
            continue;
        }
        run.runOk = false;
        if (answer != bootloader::kAnswerFaulty) {
            return Abort(boot.log, kUnknownAnswer, TransferOutcome::UnknownAnswer);
        }
        boot.log.addLine(Tr("Block fehlerhaft!"));
        if (++faultyAnswers > bootloader::kMaxResends) {
            return Abort(
                boot.log,
                Tr("Block %d auch nach %d Wiederholungen fehlerhaft", i, bootloader::kMaxResends),
                TransferOutcome::TooManyFaultyAnswers);
        }
    }
    return std::nullopt;
}

// Nothing answers the end frame, so a failed write or a missing echo is the
// only sign that it never reached the bootloader, which then does not start
// the new firmware: that run must not be reported as programmed.
bool SendEndFrame(BootloaderLink& boot, const std::string& caption) {
    const auto endLength = static_cast<std::uint32_t>(bootloader::kEndFrame.size());
    const int written = SendTraced(boot, caption, bootloader::kEndFrame.data(), endLength);
    if (boot.link.adapterLost) return false;
    return DropEcho(boot, endLength) == static_cast<int>(endLength) && written == link_result::kOk;
}

// The outcome message alone in the log, the beep, the bar hidden.
void ReportRun(BootloaderLink& boot, bool runOk, TransferObserver& observer) {
    boot.log.clear();
    std::string message;
    if (runOk) {
        message = Tr("Programmierung erfolgreich!\nBitte neu verbinden!");
        observer.linkColoursReset();
        observer.beep(Beep::Exclamation);
    } else {
        message = Tr("Programmierung fehlgeschlagen!");
        observer.beep(Beep::Hand);
    }
    if (runOk) {
        boot.log.addLine(message);
    } else {
        boot.log.addError(message);
    }
    observer.progressEnded();
}

TransferOutcome Transfer(BootloaderLink& boot, const UpdateImage& image, TransferObserver& observer,
                         BlockRun& run) {
    const HexArea& application = image.application();
    const int blocks = BlockCount(application);
    if (blocks == 0) {
        return Abort(boot.log, Tr("Die Datei enthält keine Daten für den Programmbereich"),
                     TransferOutcome::NothingToSend);
    }
    if (observer.stopRequested(0)) return TransferOutcome::Stopped;
    if (!Handshake(boot)) {
        if (boot.link.adapterLost) return AdapterLost(boot);
        return Abort(boot.log, Tr("Ungültige oder keine Antwort beim Verbindungsaufbau"),
                     TransferOutcome::HandshakeFailed);
    }

    observer.progressStarted(blocks);
    if (const auto aborted = SendBlocks(boot, application, blocks, observer, run)) return *aborted;

    const bool endFrameSent = SendEndFrame(boot, run.caption);
    if (boot.link.adapterLost) return AdapterLost(boot);
    if (!endFrameSent) run.runOk = false;

    ReportRun(boot, run.runOk, observer);
    if (!endFrameSent) return TransferOutcome::EndFrameLost;
    return run.runOk ? TransferOutcome::Programmed : TransferOutcome::ProgrammedAfterResends;
}

}  // namespace

TransferOutcome ProgramBlocks(BootloaderLink& boot, const UpdateImage& image,
                              TransferObserver& observer, int* confirmedBlocks) {
    ClearAdapterLost(boot.link);
    BlockRun run;
    const TransferOutcome outcome = Transfer(boot, image, observer, run);
    if (confirmedBlocks) *confirmedBlocks = run.confirmed;
    return outcome;
}

}  // namespace zaz
