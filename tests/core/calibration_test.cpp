// The calibration on the simulated bench in virtual time: its frames, its
// lines and the ways it ends.
#include "core/service/calibration.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/settings/device_cells.h"
#include "core/settings/settings_exchange.h"
#include "tests/core/service_bench.h"

namespace zaz {
namespace {

using Lines = std::vector<std::string>;

// Builds a device that looks never calibrated: the three tester mark cells from kTesterMark and
// every cell from kFirstCalDay through kFirstCalYear are erased, so a run takes the
// first-calibration path and writes the date and mark.
DeviceConfig NeverCalibrated() {
    DeviceConfig device = DefaultDevice();
    for (int cell = cells::kTesterMark; cell < cells::kTesterMark + 3; ++cell) {
        device.cells[cell] = cells::kErased;
    }
    for (int cell = cells::kFirstCalDay; cell <= cells::kFirstCalYear; ++cell) {
        device.cells[cell] = cells::kErased;
    }
    // Reaction 1 is the normal speed, so the tests can check that the run puts back 1 (the "01 0f
    // 10" frame) after measuring at 2, 1 and 0.
    device.cells[cells::kReaction] = 1;
    // Indexed by speed, 0 fast, 1 normal, 2 slow, so the log shows slow 15000, normal 15140 and
    // fast 15050.
    device.calibrationValues = {15050, 15140, 15000};  // slow: 3A 98, check D2
    return device;
}

class Calibration : public ::testing::Test {
protected:
    // Google Test builds the fixture with no arguments, so every TEST_F bench starts from
    // NeverCalibrated().
    explicit Calibration(const DeviceConfig& device = NeverCalibrated()) : bench(device) {}

    // The settings read as the command line does it: the reaction from byte 15.
    std::optional<int> ReadReaction() {
        // Returns nullopt when the read fails, which the calibration reports as a failed read.
        const ReadResult read =
            ReadSettings(bench.link, bench.handle, bench.buffer, bench.log, false);
        if (!read.ok) return std::nullopt;
        return read.block.settings[SettingsRecord::kReaction];
    }

    // Points the hooks at this fixture's bench and fixes today's date at 2019-03-09, which gives
    // the day 9 and year 19 written in the date frames; the default mark is 'A', 'B', 0.
    CalibrationResult Run(const TesterMark& mark = {'A', 'B', 0}) {
        // The lambdas capture this, which stays valid because Calibrate returns before the fixture
        // is destroyed.
        hooks.readSettings = [this] { return ReadReaction(); };
        hooks.ensureLink = [this] { return bench.handle; };
        hooks.today = [] { return CalendarDate{2019, 3, 9}; };
        return Calibrate(bench.link, bench.buffer, bench.log, hooks, mark);
    }

    test::ServiceBench bench;
    CalibrationHooks hooks;
};

// The log of a run whose three measurements all answer, in the order slow, normal, fast. It is
// shared by the tests that add or expect no lines after it.
const Lines kMeasurementLines = {
    "Referenz für Reaktion [langsam]...",      "Abgleich Reaktion [langsam] OK: [ 15000 ]",
    "Referenz für Reaktion [normal]...",       "Abgleich Reaktion [normal] OK: [ 15140 ]",
    "Referenz für Reaktion [schnell]...",      "Abgleich Reaktion [schnell] OK: [ 15050 ]",
    "bisherige Reaktion wieder herstellen...", "OK"};

TEST_F(Calibration, FirstCalibrationWritesDateAndTesterMark) {
    const CalibrationResult result = Run();
    EXPECT_EQ(result.end, CalibrationEnd::DateWritten);
    // Order: one read before anything changes, a speed write and a measurement for each speed, the
    // restore write, a read that checks the restore, the first-calibration test, three date cells
    // and three tester mark cells.
    EXPECT_EQ(bench.takeFrames(),
              (Lines{"fe ff fd",                          // preparation read
                     "02 0f 11", "fc ff fb",              // slow
                     "01 0f 10", "fc ff fb",              // normal
                     "00 0f 0f", "fc ff fb",              // fast
                     "01 0f 10",                          // previous reaction restored
                     "fe ff fd",                          // verify read
                     "f0 fe ee",                          // first-calibration test
                     "09 f0 f9", "03 f1 f4", "13 f2 05",  // 9.03.19
                     "41 e6 27", "42 e7 29", "00 e8 e8"}));
    // The date and mark lines follow only on a first calibration.
    Lines lines = kMeasurementLines;
    lines.insert(lines.end(), {"Datum geschrieben...", "Prüferkennung geschrieben..."});
    EXPECT_EQ(bench.log.lines, lines);
    EXPECT_EQ(bench.device().cell(cells::kReaction), 1);
    // Index 2 is the slow speed, so its 15000 is both stored in the device and returned in the
    // result.
    EXPECT_EQ(bench.device().reference(2), 15000);
    EXPECT_EQ(result.references[2], 15000);
}

// A day cell that is no longer erased marks the device as calibrated. The run then ends on the "f0
// fe ee" test frame with no extra log lines, and the month and mark cells stay erased.
TEST_F(Calibration, ACalibratedDeviceKeepsItsFirstDate) {
    bench.device().setCell(cells::kFirstCalDay, 7);
    EXPECT_EQ(Run().end, CalibrationEnd::DateKept);
    const Lines frames = bench.takeFrames();
    EXPECT_EQ(frames.back(), "f0 fe ee");
    EXPECT_EQ(bench.log.lines, kMeasurementLines);
    EXPECT_EQ(bench.device().cell(cells::kFirstCalMonth), cells::kErased);
    EXPECT_EQ(bench.device().cell(cells::kTesterMark), cells::kErased);
}

TEST_F(Calibration, FailedMeasurements) {
    struct Case {
        const char* name;
        int failingSpeed;
        CalibrationEnd end;
        std::string failureLine;
        std::string lastStepLine;  // before the closing line
    };
    // failingSpeed uses the same indices as calibrationValues: 0 fast, 2 slow.
    const Case cases[] = {
        // Fast is the one that counts: no date, but the reaction is put back.
        {"fast", 0, CalibrationEnd::FastFailed,
         "Abgleich Reaktion [schnell] fehlgeschlagen: keine gültige Antwort vom Gerät !", "OK"},
        // Slow and normal lose their Abgleich line; the run goes on.
        {"slow", 2, CalibrationEnd::DateWritten,
         "Abgleich Reaktion [langsam] fehlgeschlagen: keine gültige Antwort vom Gerät !",
         "Prüferkennung geschrieben..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own bench, so the measurement fault and any written cells do not
        // carry into the next case.
        test::ServiceBench fresh(NeverCalibrated());
        fresh.device().setMeasureFails(c.failingSpeed, true);
        // The hooks are reassigned in every iteration to point at that iteration's bench before
        // Calibrate runs. Byte 15 is the same reaction byte that ReadReaction uses.
        hooks.readSettings = [&] {
            const ReadResult read =
                ReadSettings(fresh.link, fresh.handle, fresh.buffer, fresh.log, false);
            return read.ok ? std::optional<int>(read.block.settings[15]) : std::nullopt;
        };
        hooks.ensureLink = [&] { return fresh.handle; };
        hooks.today = [] { return CalendarDate{2019, 3, 9}; };
        const CalibrationResult result =
            Calibrate(fresh.link, fresh.buffer, fresh.log, hooks, {'A', 'B', 0});
        EXPECT_EQ(result.end, c.end);
        // Even the slow case, which still writes the date, does not count as a success.
        EXPECT_FALSE(CalibrationSucceeded(result));
        // The result has no reference for the speed whose measurement failed.
        EXPECT_FALSE(result.references[c.failingSpeed]);
        EXPECT_EQ(fresh.device().cell(cells::kReaction), 1);
        EXPECT_EQ(result.reaction, 1);
        // Exactly one failure line, even though the run goes on after a slow failure.
        EXPECT_EQ(std::count(fresh.log.lines.begin(), fresh.log.lines.end(), c.failureLine), 1);
        // A failed step is said last, after the restore's "OK".
        ASSERT_GE(fresh.log.lines.size(), 2u);
        EXPECT_EQ(fresh.log.lines.back(), "Abgleich fehlgeschlagen!");
        // The second-to-last line is the restore's "OK" when fast fails, and the tester mark line
        // when slow fails, because that run goes on to the date.
        EXPECT_EQ(fresh.log.lines.end()[-2], c.lastStepLine);
        for (const std::string& line : fresh.log.lines) {
            // No line may report success for the failing speed.
            EXPECT_EQ(line.find(c.failingSpeed == 0 ? "[schnell] OK" : "[langsam] OK"),
                      std::string::npos);
        }
        // The date belongs to a run whose fast measurement answered.
        EXPECT_EQ(fresh.device().cell(cells::kFirstCalDay),
                  c.failingSpeed == 0 ? cells::kErased : 9);
    }
}

TEST_F(Calibration, AnUnansweredFirstCalibrationTestIsAFailureWithALine) {
    // Counts calls to the read hook: call 1 is the read before measuring and call 2 is the read
    // that checks the restore.
    int reads = 0;
    hooks.readSettings = [&] {
        const std::optional<int> reaction = ReadReaction();
        // The reply that follows the read after the restore is cell 240's.
        if (++reads == 2) bench.device().corruptNextReplies(1);
        return reaction;
    };
    hooks.ensureLink = [this] { return bench.handle; };
    hooks.today = [] { return CalendarDate{2019, 3, 9}; };
    const CalibrationResult result =
        Calibrate(bench.link, bench.buffer, bench.log, hooks, {'A', 'B', 0});
    // An unreadable cell 240 ends the run as HistoryUnread, and it is logged as a failure with its
    // own line, not just as "Abgleich fehlgeschlagen!".
    EXPECT_EQ(result.end, CalibrationEnd::HistoryUnread);
    EXPECT_FALSE(CalibrationSucceeded(result));
    ASSERT_GE(bench.log.lines.size(), 2u);
    EXPECT_EQ(bench.log.lines.end()[-2],
              "Zelle 240 (Tag der ersten Kalibrierung) gab keine gültige Antwort: Datum und "
              "Prüferkennung nicht geschrieben !");
    EXPECT_EQ(bench.log.lines.back(), "Abgleich fehlgeschlagen!");
    EXPECT_EQ(bench.device().cell(cells::kFirstCalDay), cells::kErased);
    EXPECT_EQ(bench.device().cell(cells::kTesterMark), cells::kErased);
}

TEST_F(Calibration, AStopPutsThePreviousReactionBackAndWritesNoDate) {
    // 0 stops at the first check, before anything is changed; 1 and 3 stop after at least one
    // speed has been written.
    for (int allowedSteps : {0, 1, 3}) {
        SCOPED_TRACE(allowedSteps);
        test::ServiceBench fresh(NeverCalibrated());
        int asked = 0;
        hooks.readSettings = [&] {
            const ReadResult read =
                ReadSettings(fresh.link, fresh.handle, fresh.buffer, fresh.log, false);
            return read.ok ? std::optional<int>(read.block.settings[15]) : std::nullopt;
        };
        hooks.ensureLink = [&] { return fresh.handle; };
        // Returns false for the first allowedSteps calls and then true. With allowedSteps 1, call
        // 0 gives false and call 1 gives true.
        hooks.stopRequested = [&] { return asked++ >= allowedSteps; };
        const CalibrationResult result =
            Calibrate(fresh.link, fresh.buffer, fresh.log, hooks, {'A', 'B', 0});
        EXPECT_EQ(result.end, CalibrationEnd::Stopped);
        EXPECT_EQ(fresh.device().cell(cells::kReaction), 1);
        EXPECT_EQ(fresh.device().cell(cells::kFirstCalDay), cells::kErased);
        const Lines frames = fresh.takeFrames();
        if (allowedSteps == 0) {
            // Nothing was changed, so nothing is put back.
            EXPECT_EQ(frames, Lines{"fe ff fd"});
            // With no restore there is no reaction to report.
            EXPECT_FALSE(result.reaction);
        } else {
            EXPECT_EQ(frames.back(), "fe ff fd");  // the reaction read back
            // The restore to reaction 1 comes just before the final read, which checks it.
            EXPECT_EQ(frames[frames.size() - 2], "01 0f 10");
            EXPECT_EQ(result.reaction, 1);
        }
    }
}

// The device's pauses in the calibration's worked example: 350 ms for the
// slow speed to settle, 250 ms for the others, 250 ms after each Abgleich
// line, and 250 ms before the reply to the read of cell 240.
TEST_F(Calibration, PausesBetweenTheExchanges) {
    // A full successful run, so every pause in the worked example occurs.
    Run();
    const Lines trace = bench.takeTrace();
    // Milliseconds from the line before `frame`'s write to that write.
    const auto gapBefore = [&](const std::string& frame, int occurrence = 1) -> std::int64_t {
        for (std::size_t i = 1; i < trace.size(); ++i) {
            // Trace lines begin with a millisecond stamp that std::stoll reads. --occurrence skips
            // earlier matches, so occurrence 2 of "fc ff fb" gives the gap before the normal
            // measurement, not the slow one.
            if (trace[i].find(" write " + frame) == std::string::npos || --occurrence > 0) continue;
            return std::stoll(trace[i]) - std::stoll(trace[i - 1]);
        }
        // -1 means the frame was not found, which fails any of the expectations below.
        return -1;
    };
    EXPECT_EQ(gapBefore("fc ff fb", 1), 350);  // slow settles
    EXPECT_EQ(gapBefore("01 0f 10", 1), 250);  // after the slow Abgleich line
    EXPECT_EQ(gapBefore("fc ff fb", 2), 250);  // normal settles
    EXPECT_EQ(gapBefore("fc ff fb", 3), 250);  // fast settles
    EXPECT_EQ(gapBefore("f0 fe ee"), 250);     // after "OK"
    EXPECT_EQ(gapBefore("03 f1 f4"), 250);     // between history cells
    // The reply to the cell read is read 250 ms after its echo.
    for (std::size_t i = 0; i + 1 < trace.size(); ++i) {
        // After each 3-byte echo of the cell 240 read, the next trace line must be the 2-byte
        // reply, read 250 ms later.
        if (trace[i].find(" read 3 f0 fe ee") == std::string::npos) continue;
        EXPECT_NE(trace[i + 1].find(" read 2 "), std::string::npos);
        EXPECT_EQ(std::stoll(trace[i + 1]) - std::stoll(trace[i]), 250);
    }
}

TEST_F(Calibration, AReactionReadBackOtherThanBeforeStopsBeforeTheDate) {
    int reads = 0;
    // Still reads on the bench, so the frames are exchanged as in a real run, but reports 1 before
    // the run and 2 after the restore. The mismatch must end the run as RestoreFailed before any
    // date is written.
    hooks.readSettings = [&]() -> std::optional<int> {
        ReadReaction();
        return ++reads == 1 ? 1 : 2;
    };
    hooks.ensureLink = [this] { return bench.handle; };
    hooks.today = [] { return CalendarDate{2019, 3, 9}; };
    EXPECT_EQ(Calibrate(bench.link, bench.buffer, bench.log, hooks, {'A', 'B', 0}).end,
              CalibrationEnd::RestoreFailed);
    ASSERT_GE(bench.log.lines.size(), 2u);
    EXPECT_EQ(bench.log.lines.end()[-2],
              "Fehler beim Wiederherstellen der Reaktionsgeschwindigkeit!");
    EXPECT_EQ(bench.log.lines.back(), "Abgleich fehlgeschlagen!");
    EXPECT_EQ(bench.device().cell(cells::kFirstCalDay), cells::kErased);
}

TEST_F(Calibration, EndsQuietlyWithoutReadOrLink) {
    hooks.today = [] { return CalendarDate{2019, 3, 9}; };
    // A failed read ends the run as ReadFailed.
    hooks.readSettings = [] { return std::nullopt; };
    hooks.ensureLink = [this] { return bench.handle; };
    EXPECT_EQ(Calibrate(bench.link, bench.buffer, bench.log, hooks, {}).end,
              CalibrationEnd::ReadFailed);
    hooks.readSettings = [] { return 1; };
    // A zero handle ends the run as NoLink.
    hooks.ensureLink = [] { return FtHandle{0}; };
    EXPECT_EQ(Calibrate(bench.link, bench.buffer, bench.log, hooks, {}).end,
              CalibrationEnd::NoLink);
    // Neither ending sends a frame or logs a line.
    EXPECT_TRUE(bench.takeFrames().empty());
    EXPECT_TRUE(bench.log.lines.empty());
}

TEST(CalibrationValues, TesterMarkBytesAndYearBytes) {
    struct Mark {
        const char* field;
        std::uint8_t byte;
    };
    // TesterMarkByte reads only the first character of the field: "Bx" gives 'B' and an empty
    // field gives 0. Ä and € map to single bytes, while Ж and a lone 0xC3 lead byte become '?'.
    for (const Mark& m : {Mark{"A", 'A'}, Mark{"", 0}, Mark{"Bx", 'B'}, Mark{"Ä", 0xC4},
                          Mark{"€", 0x80}, Mark{"Ж", '?'}, Mark{"\xC3", '?'}}) {
        EXPECT_EQ(TesterMarkByte(m.field), m.byte) << m.field;
    }
    // YearByte gives year minus 2000 for 2000 to 2255, and 0 outside that range, as 2256 shows.
    EXPECT_EQ(YearByte(2019), 19);
    EXPECT_EQ(YearByte(2000), 0);
    EXPECT_EQ(YearByte(2255), 255);
    EXPECT_EQ(YearByte(2256), 0);
}

}  // namespace
}  // namespace zaz
