// The simulated device's bootloader as the bench models it: entered by the
// update-mode command, checking each block frame, and left by the end frame
// or by switching the device off.
#include "backends/sim/sim_bootloader.h"

#include <gtest/gtest.h>

#include "core/link/frames.h"
#include "core/settings/device_cells.h"
#include "tests/core/update_bench.h"

namespace zaz {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Frame layout: block number low byte, then high byte, then kBlockSize copies of fill, then a
// check byte. The check byte is the 8-bit sum of everything before it. For example, block 1 filled
// with 0x00 sums to 0x01.
Bytes BlockFrameBytes(int number, std::uint8_t fill) {
    Bytes frame = {static_cast<std::uint8_t>(number & 0xFF),
                   static_cast<std::uint8_t>(number >> 8)};
    frame.insert(frame.end(), bootloader::kBlockSize, fill);
    std::uint8_t sum = 0;
    for (std::uint8_t b : frame) sum = static_cast<std::uint8_t>(sum + b);
    frame.push_back(sum);
    return frame;
}

// Sends raw bytes and returns what follows their echo within `answerBytes`.
Bytes Send(test::UpdateBench& b, const Bytes& bytes, std::uint32_t answerBytes) {
    // The link echoes every byte, so the echo is read and dropped before the answer.
    WriteBytes(b.link.api, b.handle, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    Bytes echo(bytes.size());
    ReadBytes(b.link.api, b.handle, echo.data(), static_cast<std::uint32_t>(echo.size()));
    Bytes answer(answerBytes);
    const int got = ReadBytes(b.link.api, b.handle, answer.data(), answerBytes);
    // A negative ReadBytes result counts as no answer at all.
    answer.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    return answer;
}

// After the one-byte answer the device is in the bootloader, which ignores manager commands such
// as identify. connect() power-cycles the device back into the manager.
TEST(SimBootloader, UpdateModeCommandAnswersOnceAndLeavesTheManager) {
    test::UpdateBench b;
    b.connect();
    const Frame command = CommandFrame(frame::kCmdBootloader);
    EXPECT_EQ(Send(b, Bytes(command.begin(), command.end()), 1).size(), 1u);
    EXPECT_EQ(b.device().mode(), SimDevice::Mode::Bootloader);
    const Frame identify = CommandFrame(frame::kCmdIdentify);
    EXPECT_TRUE(Send(b, Bytes(identify.begin(), identify.end()), 5).empty());

    // Switching off leaves the bootloader; the manager answers again.
    b.connect();
    EXPECT_EQ(b.device().mode(), SimDevice::Mode::Manager);
    EXPECT_EQ(Send(b, Bytes(identify.begin(), identify.end()), 5).size(), 5u);
}

TEST(SimBootloader, ChecksEachFrameAndCountsTheUpdateAtTheEnd) {
    test::UpdateBench b;
    b.enterBootloader();
    b.device().setCell(cells::kUpdateCount, 3);
    EXPECT_EQ(Send(b, {bootloader::kHandshake}, 1), Bytes{bootloader::kHandshakeAnswer});

    Bytes corrupt = BlockFrameBytes(0, 0x11);
    // Raising the last byte breaks the sum, so the frame is rejected.
    ++corrupt.back();
    struct Step {
        const char* name;
        Bytes frame;
        std::uint8_t answer;
    };
    // The order matters. Only the next expected block number is accepted, and rejections don't
    // advance it. So block 1 before block 0 fails, and a repeat of block 0 fails after block 0 is
    // taken.
    for (const Step& s : {Step{"wrong check byte", corrupt, 0xFF},
                          Step{"block out of order", BlockFrameBytes(1, 0x22), 0xFF},
                          Step{"block 0", BlockFrameBytes(0, 0x11), 0x00},
                          Step{"block 0 again", BlockFrameBytes(0, 0x33), 0xFF},
                          Step{"block 1", BlockFrameBytes(1, 0x22), 0x00}}) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(Send(b, s.frame, 1), Bytes{s.answer});
    }
    // The end frame gets no answer. It moves the device to operating mode and raises the update
    // count from 3 to 4.
    EXPECT_TRUE(Send(b, {0xFF, 0xFF}, 1).empty());

    const Bytes& flash = b.device().flash();
    // Block 0 covers 0x00 to 0x3F and block 1 starts at 0x40. The rejected repeat of block 0 (fill
    // 0x33) left no trace, and 0x80 was never written.
    EXPECT_EQ(flash[0x00], 0x11);
    EXPECT_EQ(flash[0x3F], 0x11);
    EXPECT_EQ(flash[0x40], 0x22);
    EXPECT_EQ(flash[0x80], 0xFF);
    EXPECT_EQ(b.device().bootloader().blocksProgrammed(), 2);
    EXPECT_EQ(b.device().cell(cells::kUpdateCount), 4);
    EXPECT_EQ(b.device().mode(), SimDevice::Mode::Operating);
}

}  // namespace
}  // namespace zaz
