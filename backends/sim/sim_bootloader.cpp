/*
 * A state machine: start resets it to Handshake, and receive first takes the handshake byte, then
 * gathers block frames split by a time gap. blockFrame applies the bench faults before it checks
 * and programs a frame. The flash stays empty until the first good block, and until then flash()
 * returns a shared erased image. start resets the per-handshake frame count but not
 * blocksProgrammed_.
 */
#include "backends/sim/sim_bootloader.h"

#include <algorithm>

#include "core/link/frames.h"
#include "core/update/block_transfer.h"

namespace zaz {
namespace {

// A pause this long inside a frame means the sender gave the frame up; the
// next byte starts a new one.
constexpr std::int64_t kFrameGapUs = 20'000;

}  // namespace

SimBootloader::SimBootloader(const BootloaderFaults& faults) : faults_(faults) {}

const std::vector<std::uint8_t>& SimBootloader::flash() const {
    static const std::vector<std::uint8_t> erased(kSimFlashSize, 0xFF);
    return flash_.empty() ? erased : flash_;
}

void SimBootloader::start() {
    state_ = State::Handshake;
    frame_.clear();
    expectedBlock_ = 0;
    blockFrames_ = 0;
}

std::vector<std::uint8_t> SimBootloader::receive(std::uint8_t byte, std::int64_t atUs) {
    if (state_ == State::Handshake) {
        if (byte != bootloader::kHandshake) return {};
        state_ = State::Blocks;
        // The state still moves on to Blocks, so the host hears nothing back although frames are
        // then accepted.
        if (faults_.noHandshakeAnswer) return {};
        return {bootloader::kHandshakeAnswer};
    }
    if (state_ != State::Blocks) return {};
    // A byte arriving more than 20 ms after the previous one throws away the partial frame, so a
    // frame resent after a pause starts from its first byte.
    if (!frame_.empty() && atUs - lastByteUs_ > kFrameGapUs) frame_.clear();
    frame_.push_back(byte);
    lastByteUs_ = atUs;
    // No block number starts with 0xFF 0xFF: those two bytes are the end.
    if (frame_.size() == bootloader::kEndFrame.size() &&
        std::equal(frame_.begin(), frame_.end(), bootloader::kEndFrame.begin())) {
        frame_.clear();
        state_ = State::Finished;
        return {};
    }
    // Nothing is answered until a whole frame is in: a two-byte number, the block data and a check
    // byte.
    if (frame_.size() < bootloader::kBlockFrameLength) return {};
    std::vector<std::uint8_t> answer = blockFrame();
    frame_.clear();
    return answer;
}

bool SimBootloader::frameValid(int number) const {
    // The check byte must equal the sum byte over every byte before it.
    const std::uint8_t sum = SumByte(frame_.data(), frame_.size() - 1);
    const auto blocks = static_cast<int>(kSimFlashSize / bootloader::kBlockSize);
    // Blocks must arrive in order from 0, and the number must be below the count of blocks that
    // fit in kSimFlashSize.
    return sum == frame_.back() && number == expectedBlock_ && number < blocks;
}

std::vector<std::uint8_t> SimBootloader::blockFrame() {
    // The number is little-endian: bytes 0x05 0x01 give block 261, which is out of range and
    // rejected.
    const int number = frame_[0] | (frame_[1] << 8);
    const int received = blockFrames_++;
    // The count is taken before the faults are applied. With silentAfterBlocks at 3, frames 0 to 2
    // are answered and no later frame is.
    if (faults_.silentAfterBlocks >= 0 && received >= faults_.silentAfterBlocks) return {};
    if (number == faults_.oddAnswerBlock) return {faults_.oddAnswer};
    // The given block is answered faulty that many times, after which it reaches the normal check.
    if (number == faults_.faultyBlock && faults_.faultyAnswers > 0) {
        --faults_.faultyAnswers;
        return {bootloader::kAnswerFaulty};
    }
    if (!frameValid(number)) return {bootloader::kAnswerFaulty};
    if (flash_.empty()) flash_.assign(kSimFlashSize, 0xFF);
    // Copies the data between the number and the check byte to the block's offset.
    std::copy(frame_.begin() + 2, frame_.end() - 1,
              flash_.begin() + static_cast<std::ptrdiff_t>(number) * bootloader::kBlockSize);
    // A rejected frame leaves expectedBlock_ unchanged, so only a resend of the same block can
    // succeed.
    ++expectedBlock_;
    ++blocksProgrammed_;
    return {bootloader::kAnswerOk};
}

}  // namespace zaz
