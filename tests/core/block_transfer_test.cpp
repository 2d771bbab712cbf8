// The bootloader block transfer against the simulated bootloader, in virtual
// time: block counts, frames on the wire, answers, resends and aborts.
#include "core/update/block_transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/settings/device_cells.h"
#include "tests/core/update_bench.h"

namespace zaz {
namespace {

using test::ImageWithData;
using test::UpdateBench;
using Bytes = std::vector<std::uint8_t>;

// The handshake goes out as a one-byte frame and the end frame as two 0xFF bytes, so neither has
// the length of a block frame.
const Bytes kHandshakeFrame = {bootloader::kHandshake};
const Bytes kEndFrameBytes = {0xFF, 0xFF};
// After the final clear of the log, the last of these two is the only line left, which the tests
// compare with bench.log.lines.
const std::string kSucceeded = "Programmierung erfolgreich!\nBitte neu verbinden!";
const std::string kFailed = "Programmierung fehlgeschlagen!";

TEST(BlockCount, CoversEverythingWrittenAndNothingBeyondTheArea) {
    struct Case {
        std::uint32_t highWritten;
        int blocks;
    };
    // Blocks are 64 bytes and the count is highWritten / 64 + 1: 0x39FF gives 231 + 1 = 232,
    // 0x0040 gives 2, 0x003F and 0x0000 give 1, and 0x39C0 (the first byte of block 231) still
    // gives 232.
    for (const Case c : {Case{0x39FF, 232}, Case{0x003F, 1}, Case{0x0040, 2}, Case{0x0000, 1},
                         Case{0x39C0, 232}}) {
        SCOPED_TRACE(c.highWritten);
        EXPECT_EQ(BlockCount(ImageWithData(c.highWritten).application()), c.blocks);
    }
    UpdateImage empty;
    ASSERT_TRUE(empty.init());
    EXPECT_EQ(BlockCount(empty.application()), 0);  // no record wrote into it
}

TEST(BlockFrame, CarriesNumberBytesAndPlainSum) {
    UpdateImage image;
    ASSERT_TRUE(image.init());
    const BlockFrame one = MakeBlockFrame(image.application(), 1);
    EXPECT_EQ(one[0], 0x01);
    EXPECT_EQ(one[1], 0x00);
    EXPECT_TRUE(
        std::all_of(one.begin() + 2, one.end() - 1, [](std::uint8_t b) { return b == 0xFF; }));
    // Bytes 0 and 1 hold the block number, low byte first; byte 66 is the low byte of the sum over
    // both number bytes and the 64 data bytes: 1 + 64 × 0xFF = 0x3FC1, so 0xC1.
    EXPECT_EQ(one[66], 0xC1);

    const UpdateImage full = ImageWithData(0x39FF);
    // Block 231 starts at 231 × 64 = 0x39C0 in the application area, the offset its data must
    // match.
    const BlockFrame last = MakeBlockFrame(full.application(), 231);
    EXPECT_EQ(last[0], 231);
    EXPECT_EQ(last[1], 0);
    EXPECT_TRUE(
        std::equal(last.begin() + 2, last.end() - 1, full.application().bytes.begin() + 0x39C0));
}

class Transfer : public ::testing::Test {
protected:
    // Callers must put the simulated device into its bootloader with bench.enterBootloader first.
    TransferOutcome run(const UpdateImage& image) {
        BootloaderLink boot{bench.link, bench.handle, bench.log};
        return ProgramBlocks(boot, image, bench.observer);
    }
    // The block frames that went out, by their block number.
    std::vector<int> blockNumbersSent() const {
        std::vector<int> numbers;
        for (const Bytes& w : bench.wire.writes) {
            // Only writes of block-frame length count, so the handshake and end frame are skipped;
            // the number is put together little-endian from bytes 0 and 1.
            if (w.size() == bootloader::kBlockFrameLength) numbers.push_back(w[0] | (w[1] << 8));
        }
        return numbers;
    }

    UpdateBench bench;
};

TEST_F(Transfer, FullImageGoesOutBlockByBlockAndLandsInTheFlash) {
    UpdateImage image = ImageWithData(0x39FF);
    // The top area is filled and marked written, so the write count and the flash comparison below
    // show that none of it goes out.
    std::fill(image.top().bytes.begin(), image.top().bytes.end(), 0x42);
    image.top().lowWritten = image::kTopStart;
    image.top().highWritten = image::kTopEnd;
    bench.enterBootloader();
    const std::uint8_t updatesBefore = bench.device().cell(cells::kUpdateCount);

    EXPECT_EQ(run(image), TransferOutcome::Programmed);

    const auto& writes = bench.wire.writes;
    // One handshake, 232 block frames and one end frame, with no write in between.
    ASSERT_EQ(writes.size(), 1u + 232u + 1u);
    EXPECT_EQ(writes.front(), kHandshakeFrame);
    EXPECT_EQ(writes.back(), kEndFrameBytes);
    std::vector<int> expected(232);
    for (int i = 0; i < 232; ++i) expected[i] = i;
    EXPECT_EQ(blockNumbersSent(), expected);
    for (int i = 0; i < 232; ++i) {
        const BlockFrame frame = MakeBlockFrame(image.application(), i);
        EXPECT_EQ(writes[1 + i], Bytes(frame.begin(), frame.end())) << "block " << i;
    }
    EXPECT_EQ(bench.device().flash(), image.application().bytes);  // top area never sent
    // On a fresh device the counter cell is still erased and becomes 1; otherwise it goes up by
    // one.
    EXPECT_EQ(bench.device().cell(cells::kUpdateCount),
              updatesBefore == cells::kErased ? 1 : updatesBefore + 1);
    EXPECT_EQ(bench.device().mode(), SimDevice::Mode::Operating);

    EXPECT_EQ(bench.log.lines, std::vector<std::string>{kSucceeded});
    EXPECT_EQ(bench.log.clears, 1);
    // The history keeps every line the transfer wrote, each clear as "<clear>", so the first five
    // entries are the handshake and block 0.
    const std::vector<std::string> start(bench.log.history.begin(), bench.log.history.begin() + 5);
    EXPECT_EQ(start, (std::vector<std::string>{"Verbindungsaufbau", "Antwort", "Block 0 von 232",
                                               "Warte auf Blockprogrammierung:", "Block ok"}));
    // The end frame is traced with the last block's caption.
    const std::vector<std::string> end(bench.log.history.end() - 4, bench.log.history.end());
    EXPECT_EQ(end,
              (std::vector<std::string>{"Block ok", "Block 231 von 232", "<clear>", kSucceeded}));
    EXPECT_EQ(bench.observer.progressMaximum, 232);
    EXPECT_FALSE(bench.observer.progressVisible);
    EXPECT_EQ(bench.observer.colours[0], BlockColour::Yellow);
    EXPECT_EQ(bench.observer.colours[1], BlockColour::Lime);
    EXPECT_TRUE(bench.observer.coloursReset);
    EXPECT_EQ(bench.observer.beeps, std::vector<Beep>{Beep::Exclamation});
}

TEST_F(Transfer, SecondBlockCarriesItsAddressAndFillBytes) {
    const UpdateImage image = ImageWithData(0x0040);
    bench.enterBootloader();
    EXPECT_EQ(run(image), TransferOutcome::Programmed);
    EXPECT_EQ(blockNumbersSent(), (std::vector<int>{0, 1}));
    const Bytes& second = bench.wire.writes[2];
    EXPECT_EQ(second[2], image.application().bytes[0x40]);
    EXPECT_TRUE(std::all_of(second.begin() + 3, second.end() - 1,
                            [](std::uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(bench.log.lines, std::vector<std::string>{kSucceeded});
}

TEST_F(Transfer, FaultyAnswerIsResentAndTheRunCountsAsFailed) {
    // 0xBF / 64 + 1 gives blocks 0 to 2.
    const UpdateImage image = ImageWithData(0x00BF);  // 3 blocks
    bench.device().bootloader().faults().faultyBlock = 1;
    bench.device().bootloader().faults().faultyAnswers = 1;
    bench.enterBootloader();

    EXPECT_EQ(run(image), TransferOutcome::ProgrammedAfterResends);
    // Block 1 goes out twice: its first answer is faulty, and the resend is answered as good.
    EXPECT_EQ(blockNumbersSent(), (std::vector<int>{0, 1, 1, 2}));
    EXPECT_EQ(bench.wire.writes.back(), kEndFrameBytes);
    const auto& h = bench.log.history;
    const std::vector<std::string> block1(h.begin() + 5, h.begin() + 11);
    EXPECT_EQ(block1, (std::vector<std::string>{
                          "Block 1 von 3", "Warte auf Blockprogrammierung:", "Block fehlerhaft!",
                          "Block 1 von 3", "Warte auf Blockprogrammierung:", "Block ok"}));
    // Although every block landed, one resend is enough for the failure message, the Hand beep and
    // colours that stay as they are.
    EXPECT_EQ(bench.log.lines, std::vector<std::string>{kFailed});
    EXPECT_EQ(bench.observer.beeps, std::vector<Beep>{Beep::Hand});
    EXPECT_FALSE(bench.observer.coloursReset);
    EXPECT_EQ(bench.device().flash()[0x40], image.application().bytes[0x40]);
}

// Runs that end early: nothing after the abort goes out, the log is not
// cleared and nothing beeps.
TEST_F(Transfer, AbortsSendNoEndFrame) {
    struct Case {
        const char* name;
        std::function<void(BootloaderFaults&)> fault;
        TransferOutcome outcome;
        std::vector<int> blocksSent;
        const char* lastLine;
        bool progressShown;
    };
    // Each case names the fault, the outcome, the block numbers that went out before the abort,
    // the last log line, and whether the progress was shown by then.
    const std::vector<Case> cases = {
        {"only the echo after the handshake",
         [](BootloaderFaults& f) { f.noHandshakeAnswer = true; },
         TransferOutcome::HandshakeFailed,
         {},
         "Fehler: Ungültige oder keine Antwort beim Verbindungsaufbau",
         false},
        {"unknown answer 01",
         [](BootloaderFaults& f) { f.oddAnswerBlock = 2; },
         TransferOutcome::UnknownAnswer,
         {0, 1, 2},
         "Fehler: Unbekannte Blockantwort",
         true},
        {"silence after the handshake",
         [](BootloaderFaults& f) { f.silentAfterBlocks = 0; },
         TransferOutcome::UnknownAnswer,
         {0},
         "Fehler: Unbekannte Blockantwort",
         true},
        {"silence after block 1",
         [](BootloaderFaults& f) { f.silentAfterBlocks = 2; },
         TransferOutcome::UnknownAnswer,
         {0, 1, 2},
         "Fehler: Unbekannte Blockantwort",
         true},
        {"block answered 0xFF four times",
         [](BootloaderFaults& f) {
             f.faultyBlock = 1;
             f.faultyAnswers = 4;
         },
         TransferOutcome::TooManyFaultyAnswers,
         {0, 1, 1, 1, 1},
         "Fehler: Block 1 auch nach 3 Wiederholungen fehlerhaft",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new bench, as faults and device state would otherwise carry over into
        // the next case.
        UpdateBench fresh;
        c.fault(fresh.device().bootloader().faults());
        fresh.enterBootloader();
        BootloaderLink boot{fresh.link, fresh.handle, fresh.log};
        // 0x0FFF gives 64 blocks, more than any case reaches, so the run is always cut off by its
        // fault and never reaches its end.
        EXPECT_EQ(ProgramBlocks(boot, ImageWithData(0x0FFF), fresh.observer), c.outcome);

        std::vector<int> sent;
        for (const Bytes& w : fresh.wire.writes) {
            EXPECT_NE(w, kEndFrameBytes);
            // Only the low number byte is taken, which is enough while every block number sent
            // here stays below 256.
            if (w.size() == bootloader::kBlockFrameLength) sent.push_back(w[0]);
        }
        EXPECT_EQ(sent, c.blocksSent);
        EXPECT_EQ(fresh.wire.writes.front(), kHandshakeFrame);
        EXPECT_EQ(fresh.log.lines.back(), c.lastLine);
        EXPECT_EQ(fresh.log.clears, 0);
        EXPECT_TRUE(fresh.observer.beeps.empty());
        EXPECT_EQ(fresh.observer.progressVisible, c.progressShown);
        EXPECT_NE(fresh.device().mode(), SimDevice::Mode::Operating);  // still in its bootloader
    }
}

TEST_F(Transfer, ThreeFaultyAnswersAreTheLastOnesResent) {
    const UpdateImage image = ImageWithData(0x003F);
    bench.device().bootloader().faults().faultyBlock = 0;
    bench.device().bootloader().faults().faultyAnswers = 3;
    bench.enterBootloader();
    EXPECT_EQ(run(image), TransferOutcome::ProgrammedAfterResends);
    // Three faulty answers mean three resends; the fourth send of block 0 is answered as good,
    // while a fourth faulty answer ends the run with TooManyFaultyAnswers, as in the case above.
    EXPECT_EQ(blockNumbersSent(), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(bench.log.lines, std::vector<std::string>{kFailed});
}

TEST_F(Transfer, ImageWithoutApplicationDataSendsNothing) {
    UpdateImage image;
    ASSERT_TRUE(image.init());
    // Only the top area holds data; the application area keeps the written range that init gave
    // it.
    image.top().bytes[0] = 0x12;
    image.top().lowWritten = image.top().highWritten = image::kTopStart;
    bench.enterBootloader();
    EXPECT_EQ(run(image), TransferOutcome::NothingToSend);
    EXPECT_TRUE(bench.wire.writes.empty());
    EXPECT_EQ(
        bench.log.lines,
        std::vector<std::string>{"Fehler: Die Datei enthält keine Daten für den Programmbereich"});
    EXPECT_EQ(bench.observer.progressMaximum, -1);
}

TEST_F(Transfer, BlockTakesItsFrameEchoAndProgrammingTime) {
    const UpdateImage image = ImageWithData(0x003F);
    bench.enterBootloader();
    const std::int64_t start = bench.clock.nowUs();
    EXPECT_EQ(run(image), TransferOutcome::Programmed);
    // Handshake, one block, end frame at 2400 baud plus the answers' delays:
    // well inside one read time-out per exchange.
    const std::int64_t elapsedMs = (bench.clock.nowUs() - start) / 1000;
    EXPECT_GT(elapsedMs, 280);
    EXPECT_LT(elapsedMs, 1500);
}

TEST(BlockPayload, IsTheImageBytesOfTheBlocksSent) {
    UpdateImage image;
    ASSERT_TRUE(image.init());
    image.application().bytes[0] = 0x12;
    image.application().bytes[100] = 0x34;  // in block 1
    image.application().lowWritten = 0;
    image.application().highWritten = 100;
    const std::vector<std::uint8_t> payload = BlockPayload(image.application());
    // Byte 100 lies in block 1 (bytes 64 to 127), so the payload runs to the end of that block,
    // and the bytes that were never written keep the fill value 0xFF.
    ASSERT_EQ(payload.size(), 128u);  // two blocks of 64 bytes, fill included
    EXPECT_EQ(payload[0], 0x12);
    EXPECT_EQ(payload[100], 0x34);
    EXPECT_EQ(payload[127], 0xFF);
    image.release();
}

}  // namespace
}  // namespace zaz
