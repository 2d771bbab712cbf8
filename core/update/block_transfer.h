#pragma once
// The bootloader's block protocol: a one-byte handshake, the application
// area in numbered 67-byte block frames each confirmed by one answer byte,
// then a two-byte end frame. Every byte sent comes back as an echo first.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/link/link.h"
#include "core/log.h"
#include "core/update/update_image.h"

namespace zaz {

namespace bootloader {
inline constexpr std::uint8_t kHandshake = 0xB3;
inline constexpr std::uint8_t kHandshakeAnswer = 0xC4;
inline constexpr std::size_t kBlockSize = 64;
// Block number low and high byte, 64 image bytes, check byte.
inline constexpr std::size_t kBlockFrameLength = 2 + kBlockSize + 1;
inline constexpr std::uint8_t kAnswerOk = 0x00;
inline constexpr std::uint8_t kAnswerFaulty = 0xFF;
inline constexpr std::array<std::uint8_t, 2> kEndFrame = {0xFF, 0xFF};
// A block answered 0xFF is sent again at most this often; then the run aborts.
inline constexpr int kMaxResends = 3;
}  // namespace bootloader

using BlockFrame = std::array<std::uint8_t, bootloader::kBlockFrameLength>;

// Frame of block `index`: the area's bytes at index * 64 onwards (fill bytes
// past the area's end), check byte = 8-bit sum of bytes 0..65.
BlockFrame MakeBlockFrame(const HexArea& application, int index);

// Blocks from 0 that cover everything written: highWritten div 64 + 1, never
// more than the area holds; 0 when no record wrote into the area.
int BlockCount(const HexArea& application);

// The bytes the bootloader receives: the 64 image bytes of every block
// frame of the application area, in block order.
std::vector<std::uint8_t> BlockPayload(const HexArea& application);

enum class Beep { Exclamation, Hand };
enum class BlockColour { Yellow, Lime };  // even and odd blocks

// What the window shows while the blocks go out. Every call has a default
// that shows nothing, so a front end overrides only what it displays.
class TransferObserver {
public:
    virtual ~TransferObserver() = default;
    // The progress bar: maximum `blockCount`, visible, red bar.
    virtual void progressStarted(int blockCount) { (void)blockCount; }
    // Before each sending of a block: progress position, the label's colour,
    // and one round of the window's pending messages.
    virtual void blockStarting(int index, BlockColour colour) { (void)index, (void)colour; }
    // All blocks confirmed at the first sending: the adapter list and the
    // adapter group get their normal colours back.
    virtual void linkColoursReset() {}
    virtual void beep(Beep kind) { (void)kind; }
    // After the outcome message: the bar hidden, its colour blue again.
    virtual void progressEnded() {}
    // Asked before the handshake and before each sending of a block, never
    // inside a frame, with the number of blocks confirmed so far: true ends
    // the transfer there (TransferOutcome::Stopped).
    virtual bool stopRequested(int confirmedBlocks) {
        (void)confirmedBlocks;
        return false;
    }
};

enum class TransferOutcome {
    Programmed,              // every block confirmed at its first sending
    ProgrammedAfterResends,  // all confirmed, some only after a resend: counts as failed
    NothingToSend,           // no record wrote into the application area: nothing sent
    HandshakeFailed,
    UnknownAnswer,  // a block answered neither 0x00 nor 0xFF, or not at all
    TooManyFaultyAnswers,
    EndFrameLost,  // every block sent, but the end frame did not go out: counts as failed
    Stopped,       // the observer asked to stop: no end frame sent
    AdapterLost,   // the adapter library failed: nothing more sent, the device lost its supply
};

inline bool TransferSucceeded(TransferOutcome outcome) {
    return outcome == TransferOutcome::Programmed;
}

// The link the bootloader talks over and the log of the exchange.
struct BootloaderLink {
    LinkContext& link;
    FtHandle handle;
    Log& log;
};

// Programs the image's application area through the bootloader and writes
// the outcome to the log. The top area is never sent. The first library
// error ends the transfer (AdapterLost) without another write.
// `confirmedBlocks`, when given, receives how many blocks the bootloader
// confirmed: every block when only the end frame went missing.
TransferOutcome ProgramBlocks(BootloaderLink& boot, const UpdateImage& image,
                              TransferObserver& observer, int* confirmedBlocks = nullptr);

}  // namespace zaz
