// The settings read with its attempts, sending with read-back, the decoded
// status block and the editor's rules, on the simulated bench in virtual time.
#include "core/settings/settings_exchange.h"

#include <gtest/gtest.h>

#include "backends/sim/bench_config.h"
#include "backends/sim/sim_ftdi.h"
#include "core/link/connect.h"
#include "core/settings/editor_rules.h"
#include "tests/core/fake_ftdi.h"

namespace zaz {
namespace {

using test::RecordingLog;

// This is the line a read that fails all its attempts appends after kSeparatorLine.
const std::string kNoAnswer = "Keine oder falsche Antwort vom Gerät !!!";

// The fixture uses the simulator directly, with no wire trace, in virtual time. SetUp opens the
// link and powers the device up for service, which takes 750 ms of virtual time.
class SettingsExchange : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureLink(bench, handle, kDefaultPortId, kLinkBaud));
        ASSERT_EQ(PowerUpForService(link, handle), PinResult::Ok);
    }
    SimDevice& device() { return *bench.device(); }
    // Each attempt's validity is recorded in order, so tests can see how many attempts ran and
    // which of them passed.
    ReadResult read(bool dataOutput = false) {
        return ReadSettings(link, handle, buffer, log, dataOutput,
                            [this](int, bool valid) { attempts.push_back(valid); });
    }

    VirtualClock clock;
    SimFtdi bench{DefaultBench(), clock};
    LinkContext link{bench, clock};
    FtHandle handle = 0;
    ReplyBuffer buffer{};
    RecordingLog log;
    std::vector<bool> attempts;
};

// A valid read writes nothing to the log. It decodes all of the block's fields and copies the
// settings cells one for one from the device.
TEST_F(SettingsExchange, ValidReadDecodesTheWholeStatusBlock) {
    const ReadResult result = read();
    ASSERT_TRUE(result.ok);
    EXPECT_TRUE(log.lines.empty());
    const StatusBlock& b = result.block;
    for (std::size_t i = 0; i < SettingsRecord::kSize; ++i)
        EXPECT_EQ(b.settings[i], device().cell(i));
    EXPECT_EQ(b.references, (std::array<std::uint16_t, 3>{15020, 15110, 15230}));
    EXPECT_EQ(b.counter, 1001u);  // every read-all counts
    EXPECT_EQ(b.t, 15080);
    EXPECT_EQ(b.tk, 15095);
    EXPECT_EQ(b.temp, 2210);
    EXPECT_EQ(b.ton, 14350);
    EXPECT_EQ(b.toff, 14500);
    EXPECT_EQ(b.status, 0x08);
    EXPECT_EQ(b.identity.deviceId, 0x1235);
    EXPECT_FALSE(b.sensitivityDevice());
    EXPECT_FALSE(b.needsCalibration());
    // The raw block stays in the reply buffer: its check byte too.
    EXPECT_EQ(buffer[status_block::kCheck], SumByte(buffer.data(), status_block::kCheck));
}

// A retry that succeeds hides the first failure completely: only the attempts record shows it.
TEST_F(SettingsExchange, AValidReplyOnTheSecondAttemptIsUsedWithoutAFailureMessage) {
    device().corruptNextReplies(1);
    const ReadResult result = read();
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(attempts, (std::vector<bool>{false, true}));
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(result.block.identity.firmwareVersion, 42);
}

TEST_F(SettingsExchange, ThreeFailedAttemptsWriteTheSeparatorAndTheNoAnswerLine) {
    struct Case {
        const char* name;
        bool silent;
        int badChecks;
        // For a silent device, 4500 ms over three attempts means at least 1500 ms of waiting per
        // attempt.
        std::int64_t minimumMs;  // a silent device costs one time-out per attempt
    };
    for (const Case& c :
         {Case{"wrong check byte", false, 3, 0}, Case{"no answer", true, 0, 4500}}) {
        SCOPED_TRACE(c.name);
        log.lines.clear();
        attempts.clear();
        device().setSilent(c.silent);
        device().corruptNextReplies(c.badChecks);
        const std::int64_t start = clock.nowMs();
        EXPECT_FALSE(read().ok);
        EXPECT_GE(clock.nowMs() - start, c.minimumMs);
        EXPECT_EQ(attempts, (std::vector<bool>{false, false, false}));
        EXPECT_EQ(log.lines, (std::vector<std::string>{kSeparatorLine, kNoAnswer}));
        // The device is made talking again so the next case and the fixture start alike.
        device().setSilent(false);
    }
}

// Handle 0 is a closed link. Every attempt fails without waiting, so the clock stays at the 750 ms
// of the power-up.
TEST_F(SettingsExchange, ClosedLinkFailsEveryAttemptAtOnce) {
    const ReadResult result = ReadSettings(link, 0, buffer, log, false);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(clock.nowMs(), 750);  // only the power-up of SetUp
    EXPECT_EQ(log.lines, (std::vector<std::string>{kSeparatorLine, kNoAnswer}));
}

TEST_F(SettingsExchange, DataOutputDumpsEveryCompleteReplyBeforeItsCheck) {
    device().corruptNextReplies(1);
    ASSERT_TRUE(read(true).ok);
    EXPECT_EQ(log.clears, 2);          // the rejected reply was dumped too, then cleared
    ASSERT_EQ(log.lines.size(), 41u);  // #0..#40, the check byte not shown
    EXPECT_EQ(
        log.lines.front(), "#0 -> 0x" +
                               [&] {
                                   char hex[3];
                                   std::snprintf(hex, sizeof hex, "%02X", device().cell(0));
                                   return std::string(hex);
                               }() +
                               " (" + std::to_string(device().cell(0)) + ")");
    EXPECT_EQ(log.lines.back(), "#40 -> 0x36 (54)");  // required manager version
}

// The record is taken from a real read, so only the two changes differ. A dyn time of 1500 lands
// high byte first: cell 1 holds 0x05 and cell 2 holds 0xDC, and 5 × 256 + 220 = 1500.
TEST_F(SettingsExchange, SendingWritesTheCellsAndConfirmsThemByTheReadBack) {
    SettingsRecord record = ReadSettings(link, handle, buffer, log, false).block.settings;
    record[SettingsRecord::kLed1Logic] = 0x12;
    record.setDynTime(1500);
    const SendResult result = SendSettings(
        link, handle, record, log, [&] { return ReadSettings(link, handle, buffer, log, false); });
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(device().cell(3), 0x12);
    EXPECT_EQ(device().cell(1), 0x05);
    EXPECT_EQ(device().cell(2), 0xDC);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Übertrage die Einstellungen...",
                                                   "Prüfe die Übertragung...",
                                                   "Die Einstellungen wurden übertragen!"}));
}

TEST_F(SettingsExchange, AStuckCellGivesOneErrorLineAndNoSuccessLine) {
    SettingsRecord record = ReadSettings(link, handle, buffer, log, false).block.settings;
    // The new value is chosen from the cell's current one, so it always differs from what the
    // stuck cell keeps. The read-back must then report the cell as differing.
    record[SettingsRecord::kFlashTime] = static_cast<std::uint8_t>(record[12] == 50 ? 60 : 50);
    device().setCellStuck(12, true);
    const SendResult result = SendSettings(
        link, handle, record, log, [&] { return ReadSettings(link, handle, buffer, log, false); });
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.readBackOk);
    EXPECT_EQ(result.differing, std::vector<std::size_t>{12});
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Übertrage die Einstellungen...",
                                                   "Prüfe die Übertragung...",
                                                   "Fehler beim Übertragen der Einstellungen !"}));
}

// The corruption is armed inside the read-back, so all three of its attempts fail. The log then
// ends with the read's own lines and no line about the transfer.
TEST_F(SettingsExchange, AFailedReadBackHasOnlyTheReadsOwnFailureLines) {
    const SettingsRecord record;
    const SendResult result = SendSettings(link, handle, record, log, [&] {
        device().corruptNextReplies(3);
        return ReadSettings(link, handle, buffer, log, false);
    });
    EXPECT_FALSE(result.readBackOk);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"Übertrage die Einstellungen...",
                                        "Prüfe die Übertragung...", kSeparatorLine, kNoAnswer}));
}

// Each cell goes out as value, index and low byte of their sum. For example, cell 12 holding 0x0A
// becomes 0x0A 0x0C 0x16.
TEST(SettingsCells, TheFirstRunRecordAsTheEditorShowsItIsSentAsSixteenFramesInOrder) {
    const SettingsRecord shown = editor::ApplyEditorRules(SettingsRecord{}, false);
    EXPECT_EQ(shown.bytes(),
              (std::array<std::uint8_t, 16>{0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00,
                                            0x01, 0x01, 0x01, 0x0A, 0x00, 0x00, 0x00}));
    test::FakeFtdi api;
    VirtualClock clock;
    LinkContext link{api, clock};
    std::vector<int> progress;
    // The progress callback receives each cell index once, in sending order.
    WriteSettingsCells(link, 1, shown, [&](int i) { progress.push_back(i); });
    EXPECT_EQ(api.writtenBytes,
              (std::vector<std::uint8_t>{0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x0A, 0x02, 0x0C, 0x00,
                                         0x03, 0x03, 0x00, 0x04, 0x04, 0x00, 0x05, 0x05, 0x00, 0x06,
                                         0x06, 0x02, 0x07, 0x09, 0x00, 0x08, 0x08, 0x01, 0x09, 0x0A,
                                         0x01, 0x0A, 0x0B, 0x01, 0x0B, 0x0C, 0x0A, 0x0C, 0x16, 0x00,
                                         0x0D, 0x0D, 0x00, 0x0E, 0x0E, 0x00, 0x0F, 0x0F}));
    EXPECT_EQ(progress, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
}

// A block with the given settings, references and measurements.
std::array<std::uint8_t, 42> Block(std::uint8_t reaction, std::array<std::uint16_t, 3> refs,
                                   std::array<std::uint16_t, 5> measures) {
    std::array<std::uint8_t, 42> b{};
    // Byte 15 holds the reaction, which chooses the reference.
    b[15] = reaction;
    for (int k = 0; k < 3; ++k) {
        // The three references sit big-endian in bytes 16..21.
        b[16 + 2 * k] = static_cast<std::uint8_t>(refs[k] >> 8);
        b[17 + 2 * k] = static_cast<std::uint8_t>(refs[k] & 0xFF);
    }
    for (int k = 0; k < 5; ++k) {
        // The five measurements sit big-endian in bytes 26..35.
        b[26 + 2 * k] = static_cast<std::uint8_t>(measures[k] >> 8);
        b[27 + 2 * k] = static_cast<std::uint8_t>(measures[k] & 0xFF);
    }
    // The check byte at index 41 sums bytes 0..40, so every block built here passes its check.
    b[41] = SumByte(b.data(), 41);
    return b;
}

// Reaction 0 picks the first reference, reaction 1 the second, and anything above 2 the third,
// which also marks a sensitivity device. A reference whose low byte is 0xFF, as in 0x12FF, makes
// the device need calibration.
TEST(StatusBlockDecode, ReferenceChoiceKindAndCalibrationState) {
    struct Case {
        const char* name;
        std::uint8_t reaction;
        std::array<std::uint16_t, 3> refs;
        std::array<std::uint16_t, 5> measures;
        std::uint16_t tref;
        bool sensitivity;
        bool needsCalibration;
    };
    const Case cases[] = {
        {"reaction 0", 0, {100, 200, 300}, {1, 0, 0, 0, 0}, 100, false, false},
        {"reaction 1 takes bytes 18..19", 1, {100, 200, 300}, {0, 0, 0, 0, 1}, 200, false, false},
        {"reaction above 2 takes the slow one",
         7,
         {100, 200, 300},
         {0, 0, 0, 0, 0},
         300,
         true,
         false},
        {"an erased reference byte", 0, {100, 200, 0x12FF}, {0, 5, 0, 0, 0}, 100, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StatusBlock b = DecodeStatusBlock(Block(c.reaction, c.refs, c.measures).data());
        EXPECT_EQ(b.tref(), c.tref);
        EXPECT_EQ(b.sensitivityDevice(), c.sensitivity);
        EXPECT_EQ(b.needsCalibration(), c.needsCalibration);
    }
}

TEST(StatusBlockDecode, LevelBarNumbers) {
    // Tref 16000, Ton 15000, TK 15800: 14360..16480 at 15800.
    const StatusBlock b =
        DecodeStatusBlock(Block(0, {16000, 0, 0}, {0, 15800, 0, 15000, 15500}).data());
    const LevelBarValues clear = LevelBarValuesFor(b, false);
    EXPECT_EQ(clear.minimum, 14360);
    EXPECT_EQ(clear.maximum, 16480);
    EXPECT_EQ(clear.position, 15800);
    EXPECT_EQ(clear.selStart, 15000);
    EXPECT_EQ(clear.selEnd, 15500);
    // In delta mode the selected range is zeroed, while the levels stay as in the plain mode.
    const LevelBarValues delta = LevelBarValuesFor(b, true);
    EXPECT_EQ(delta.selStart, 0);
    EXPECT_EQ(delta.selEnd, 0);
    // The values line gives T, Temp, TK, Tref, Ton and Toff in that order, each separated by three
    // spaces.
    EXPECT_EQ(ValuesLine(b), "T:0   Temp:0   TK:15800   Tref:16000   Ton:15000   Toff:15500");
}

// Each case changes one cell of an otherwise valid record and checks the value ApplyEditorRules
// gives for it. A second pass over that result must change nothing.
TEST(EditorRules, RecordsComeBackAsTheEditorWouldSendThem) {
    struct Case {
        const char* name;
        std::size_t index;
        std::uint8_t in;
        bool sensitivity;
        std::uint8_t out;
    };
    // Defaults around each case: off 140, on 100, valid everywhere else.
    const Case cases[] = {
        {"function 3 becomes flip-flop", 0, 0xC3, false, 0xC2},
        {"reaction 7 is sent as 2", 15, 7, false, 2},
        {"flash time 5 comes back as 10", 12, 5, false, 10},
        {"flash time 255 comes back as 250", 12, 255, false, 250},
        {"brightness 0 becomes 1", 9, 0, false, 1},
        {"brightness 9 becomes 4", 11, 9, false, 4},
        {"row bit 7 is dropped", 13, 0xFF, false, 0x7F},
        {"vibration keeps bit 0", 8, 0xFE, false, 0},
        {"on level above off - 2 stops 2 below", 6, 150, false, 138},
        {"sensitivity 60 becomes 31", 6, 60, true, 31},
        {"sensitivity 0 stays", 6, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsRecord in;
        in[SettingsRecord::kOff] = 140;
        in[SettingsRecord::kOn] = 100;
        in.setDynTime(150);
        // Cells 9..11 and 12 are set to in-range values so that only the cell under test gets
        // corrected.
        for (std::size_t i : {9, 10, 11}) in[i] = 2;
        in[12] = 100;
        in[c.index] = c.in;
        const SettingsRecord out = editor::ApplyEditorRules(in, c.sensitivity);
        EXPECT_EQ(out[c.index], c.out);
        EXPECT_EQ(editor::ApplyEditorRules(out, c.sensitivity), out);  // stable
    }
    // Dyn time is corrected too: 155 comes back as 150 and 0 as 10.
    SettingsRecord dyn;
    dyn.setDynTime(155);
    EXPECT_EQ(editor::ApplyEditorRules(dyn, false).dynTime(), 150);
    dyn.setDynTime(0);
    EXPECT_EQ(editor::ApplyEditorRules(dyn, false).dynTime(), 10);
    dyn[SettingsRecord::kOff] = 0;  // off 1 %, on pushed to 0
    EXPECT_EQ(editor::ApplyEditorRules(dyn, false)[SettingsRecord::kOff], 2);
    EXPECT_EQ(editor::ApplyEditorRules(dyn, false)[SettingsRecord::kOn], 0);
}

}  // namespace
}  // namespace zaz
