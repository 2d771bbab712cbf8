#pragma once
// The device's bootloader as the bench models it: after the update-mode
// command it waits for the handshake 0xB3 and answers 0xC4, then takes
// 67-byte block frames in order, checks each by its check byte and number,
// programs it into the flash and answers 0x00 (or 0xFF for a faulty frame),
// until the end frame 0xFF 0xFF. Faults from the bench make it answer
// otherwise.
#include <cstdint>
#include <vector>

#include "backends/sim/bench_config.h"

namespace zaz {

// The application area that the bootloader programs: 232 blocks of 64.
inline constexpr std::size_t kSimFlashSize = 0x3A00;
// How long programming a block takes before the answer leaves.
inline constexpr std::int64_t kSimBlockProgramUs = 12'000;

class SimBootloader {
public:
    explicit SimBootloader(const BootloaderFaults& faults);

    // Entered by the update-mode command: waits for the handshake.
    void start();
    // One byte fully received at `atUs`; returns the answer it triggers.
    std::vector<std::uint8_t> receive(std::uint8_t byte, std::int64_t atUs);
    // The end frame arrived: the new firmware runs.
    bool finished() const { return state_ == State::Finished; }

    const std::vector<std::uint8_t>& flash() const;
    int blocksProgrammed() const { return blocksProgrammed_; }
    int blockFramesReceived() const { return blockFrames_; }
    BootloaderFaults& faults() { return faults_; }

private:
    enum class State { Handshake, Blocks, Finished };

    std::vector<std::uint8_t> blockFrame();
    bool frameValid(int number) const;

    BootloaderFaults faults_;
    State state_ = State::Finished;
    // Erased until the first block is programmed: a bench of many devices
    // needs no flash for those that are never updated.
    std::vector<std::uint8_t> flash_;
    std::vector<std::uint8_t> frame_;
    std::int64_t lastByteUs_ = 0;
    int expectedBlock_ = 0;
    int blocksProgrammed_ = 0;
    int blockFrames_ = 0;  // block frames received since the handshake
};

}  // namespace zaz
