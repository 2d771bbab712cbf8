/*
 * Checks the frame helpers against hand-worked bytes. The check byte is the low byte of the sum of
 * the bytes before it, and replies are validated by count and check byte. It also covers cell
 * values sent twice and the identity label texts. Exchange writes a frame through a fake FTDI,
 * drops its echo and reads only the reply into the caller's buffer, timed by a virtual clock.
 */
#include "core/link/frames.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "core/clock.h"
#include "tests/core/fake_ftdi.h"

namespace zaz {
namespace {

// For example 0xFE + 0xFF = 0x1FD keeps 0xFD, and 0xE7 + 0xFE = 0x1E5 keeps 0xE5.
TEST(Frames, CheckByteIsTheSumModulo256) {
    struct Case {
        Frame frame;
        Frame expected;
    };
    const Case cases[] = {
        {CommandFrame(frame::kCmdReadAll), {0xFE, 0xFF, 0xFD}},  // wraps around
        {CommandFrame(frame::kCmdIdentify), {0xF0, 0xFF, 0xEF}},
        {CellWriteFrame(0x12, 0x03), {0x12, 0x03, 0x15}},
        {CellReadFrame(0xE7), {0xE7, 0xFE, 0xE5}},
        {CellWriteFrame(0x00, 0x00), {0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.frame, c.expected);
}

// Builds a 42-byte status block whose first 41 bytes count up from 200, so their sum passes 255
// and the SumByte check byte has to wrap.
std::vector<std::uint8_t> StatusBlock() {
    std::vector<std::uint8_t> block(frame::kStatusBlockLength);
    std::iota(block.begin(), block.end() - 1, std::uint8_t{200});  // sums past 255
    block.back() = SumByte(block.data(), block.size() - 1);
    return block;
}

TEST(Frames, ReplyCheck) {
    auto good = StatusBlock();
    auto badCheck = good;
    badCheck.back() ^= 0x01;
    const std::vector<std::uint8_t> identity = {0x2A, 0x12, 0x35, 0x36, 0xA7};
    // 0x2A + 0x12 + 0x35 + 0x36 = 0xA7, so the fifth byte is the identify reply's check byte and
    // 0xA8 fails.
    const std::vector<std::uint8_t> identityBad = {0x2A, 0x12, 0x35, 0x36, 0xA8};

    struct Case {
        const std::vector<std::uint8_t>* reply;
        int received;
        std::size_t expected;
        bool valid;
    };
    // A short count, or -1 as a library error, fails even when the check byte is correct.
    const Case cases[] = {
        {&good, 42, 42, true},        // status block
        {&badCheck, 42, 42, false},   // all bytes arrived, check byte wrong
        {&good, 41, 42, false},       // short reply
        {&good, -1, 42, false},       // library error
        {&identity, 5, 5, true},      // identify reply
        {&identityBad, 5, 5, false},  // its check byte off by one
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReplyValid(c.reply->data(), c.received, c.expected), c.valid)
            << c.received << "/" << c.expected;
    }
}

// A cell read answers with its value twice. Differing bytes, a single byte or -1 give no value.
TEST(Frames, CellValueNeedsTwoEqualBytes) {
    const std::uint8_t same[] = {0x37, 0x37};
    const std::uint8_t differ[] = {0x37, 0x38};
    EXPECT_EQ(CellValue(same, 2), std::optional<std::uint8_t>{0x37});
    EXPECT_EQ(CellValue(differ, 2), std::nullopt);
    EXPECT_EQ(CellValue(same, 1), std::nullopt);
    EXPECT_EQ(CellValue(same, -1), std::nullopt);
}

// The first byte gives the version in tenths (42 -> V4.2, 255 -> V25.5). The next two give the ID,
// high byte first (0x12, 0x35 -> 4661), read unsigned so 0xFFFF is 65535. The fourth gives the
// required version (54 -> V5.4x).
TEST(Identity, LabelTexts) {
    struct Case {
        std::uint8_t bytes[4];
        const char* version;
        const char* required;
        const char* id;
        bool vibration;
    };
    const Case cases[] = {
        {{42, 0x12, 0x35, 54}, "V4.2", "V5.4x", "ID:4661", true},
        {{7, 0x12, 0x34, 54}, "V0.7", "V5.4x", "ID:4660", false},
        {{255, 0xFF, 0xFF, 0}, "V25.5", "V0.0x", "ID:65535", true},  // unsigned ID
    };
    for (const auto& c : cases) {
        const IdentityTexts texts = IdentityLabelTexts(ParseIdentity(c.bytes));
        EXPECT_EQ(texts.version, c.version);
        EXPECT_EQ(texts.required, c.required);
        EXPECT_EQ(texts.id, c.id);
        EXPECT_EQ(texts.vibration, c.vibration);
    }
}

// The fake returns the 3-byte echo before the 2-byte reply. A count of 2 and untouched guard bytes
// show the echo was dropped and only the reply was stored. The last argument, 250, shows up as 250
// ms on the virtual clock.
TEST(Exchange, SendsFrameDropsEchoAndReadsOnlyTheReplyIntoTheBuffer) {
    test::FakeFtdi api;
    VirtualClock clock;
    LinkContext link{api, clock};
    api.readData = {0xE7, 0xFE, 0xE5, 0x42, 0x42};
    // A 2-byte reply buffer between guard bytes: the 3-byte echo must not land in it.
    std::uint8_t memory[6] = {0xAA, 0xAA, 0, 0, 0xAA, 0xAA};
    std::uint8_t* buffer = memory + 2;

    const int count = Exchange(link, 1, CellReadFrame(0xE7), buffer, frame::kCellReplyLength, 250);

    EXPECT_EQ(api.writtenBytes, (std::vector<std::uint8_t>{0xE7, 0xFE, 0xE5}));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(CellValue(buffer, count), std::optional<std::uint8_t>{0x42});
    EXPECT_EQ(memory[0], 0xAA);
    EXPECT_EQ(memory[1], 0xAA);
    EXPECT_EQ(memory[4], 0xAA);
    EXPECT_EQ(memory[5], 0xAA);
    EXPECT_EQ(clock.nowMs(), 250);
}

// With only the echo available, no reply byte arrives: the count is 0 and the buffer keeps its old
// contents.
TEST(Exchange, ReplyThatNeverComesLeavesTheBufferUntouchedByTheEcho) {
    test::FakeFtdi api;
    VirtualClock clock;
    LinkContext link{api, clock};
    api.readData = {0xE7, 0xFE, 0xE5};  // echo only
    std::uint8_t buffer[2] = {0x11, 0x22};

    const int count = Exchange(link, 1, CellReadFrame(0xE7), buffer, frame::kCellReplyLength);

    EXPECT_EQ(count, 0);
    EXPECT_EQ(buffer[0], 0x11);
    EXPECT_EQ(buffer[1], 0x22);
}

TEST(Exchange, ShortReplyReturnsItsCount) {
    test::FakeFtdi api;
    VirtualClock clock;
    LinkContext link{api, clock};
    // The echo is followed by only 2 of the 42 expected bytes. The count reports those 2, and with
    // no delay given the clock stays at 0.
    api.readData = {0xFE, 0xFF, 0xFD, 0x01, 0x02};  // echo, then only 2 of 42 bytes
    std::uint8_t buffer[42] = {};

    const int count =
        Exchange(link, 1, CommandFrame(frame::kCmdReadAll), buffer, frame::kStatusBlockLength);

    EXPECT_EQ(count, 2);
    EXPECT_FALSE(ReplyValid(buffer, count, frame::kStatusBlockLength));
    EXPECT_EQ(clock.nowMs(), 0);
}

// Each byte gets its own line with index, hex and decimal value, passed to the log as is.
TEST(DumpBytes, OneUntranslatedLinePerByte) {
    test::RecordingLog log;
    const std::uint8_t bytes[] = {0x2A, 0x05, 0xFF};
    DumpBytes(log, bytes, 3);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"#0 -> 0x2A (42)", "#1 -> 0x05 (5)", "#2 -> 0xFF (255)"}));
}

}  // namespace
}  // namespace zaz
