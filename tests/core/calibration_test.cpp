// The calibration on the simulated bench in virtual time: its frames, its
// lines and the ways it ends.
#include "core/service/calibration.h"

#include <gtest/gtest.h>

#include "core/settings/device_cells.h"
#include "core/settings/settings_exchange.h"
#include "tests/core/service_bench.h"

namespace zaz {
namespace {

using Lines = std::vector<std::string>;

DeviceConfig NeverCalibrated() {
    DeviceConfig device = DefaultDevice();
    for (int cell = cells::kTesterMark; cell < cells::kTesterMark + 3; ++cell) {
        device.cells[cell] = cells::kErased;
    }
    for (int cell = cells::kFirstCalDay; cell <= cells::kFirstCalYear; ++cell) {
        device.cells[cell] = cells::kErased;
    }
    device.cells[cells::kReaction] = 1;
    device.calibrationValues = {15050, 15140, 15000};  // slow: 3A 98, check D2
    return device;
}

class Calibration : public ::testing::Test {
protected:
    explicit Calibration(const DeviceConfig& device = NeverCalibrated()) : bench(device) {}

    // The settings read as the command line does it: the reaction from byte 15.
    std::optional<int> ReadReaction() {
        const ReadResult read =
            ReadSettings(bench.link, bench.handle, bench.buffer, bench.log, false);
        if (!read.ok) return std::nullopt;
        return read.block.settings[SettingsRecord::kReaction];
    }

    CalibrationResult Run(const TesterMark& mark = {'A', 'B', 0}) {
        hooks.readSettings = [this] { return ReadReaction(); };
        hooks.ensureLink = [this] { return bench.handle; };
        hooks.today = [] { return CalendarDate{2019, 3, 9}; };
        return Calibrate(bench.link, bench.buffer, bench.log, hooks, mark);
    }

    test::ServiceBench bench;
    CalibrationHooks hooks;
};

const Lines kMeasurementLines = {
    "Referenz für Reaktion [langsam]...",      "Abgleich Reaktion [langsam] OK: [ 15000 ]",
    "Referenz für Reaktion [normal]...",       "Abgleich Reaktion [normal] OK: [ 15140 ]",
    "Referenz für Reaktion [schnell]...",      "Abgleich Reaktion [schnell] OK: [ 15050 ]",
    "bisherige Reaktion wieder herstellen...", "OK"};

TEST_F(Calibration, FirstCalibrationWritesDateAndTesterMark) {
    const CalibrationResult result = Run();
    EXPECT_EQ(result.end, CalibrationEnd::DateWritten);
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
    Lines lines = kMeasurementLines;
    lines.insert(lines.end(), {"Datum geschrieben...", "Prüferkennung geschrieben..."});
    EXPECT_EQ(bench.log.lines, lines);
    EXPECT_EQ(bench.device().cell(cells::kReaction), 1);
    EXPECT_EQ(bench.device().reference(2), 15000);
    EXPECT_EQ(result.references[2], 15000);
}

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
        std::uint8_t reactionAfter;
        std::string lastLine;
    };
    const Case cases[] = {
        // Fast is the one that counts: the run ends at once, nothing restored.
        {"fast", 0, CalibrationEnd::FastFailed, 0, "Referenz für Reaktion [schnell]..."},
        // Slow and normal only lose their Abgleich line.
        {"slow", 2, CalibrationEnd::DateWritten, 1, "Prüferkennung geschrieben..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ServiceBench fresh(NeverCalibrated());
        fresh.device().setMeasureFails(c.failingSpeed, true);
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
        EXPECT_FALSE(result.references[c.failingSpeed]);
        EXPECT_EQ(fresh.device().cell(cells::kReaction), c.reactionAfter);
        EXPECT_EQ(fresh.log.lines.back(), c.lastLine);
        for (const std::string& line : fresh.log.lines) {
            EXPECT_EQ(line.find(c.failingSpeed == 0 ? "[schnell] OK" : "[langsam] OK"),
                      std::string::npos);
        }
    }
}

TEST_F(Calibration, AReactionReadBackOtherThanBeforeStopsBeforeTheDate) {
    int reads = 0;
    hooks.readSettings = [&]() -> std::optional<int> {
        ReadReaction();
        return ++reads == 1 ? 1 : 2;
    };
    hooks.ensureLink = [this] { return bench.handle; };
    hooks.today = [] { return CalendarDate{2019, 3, 9}; };
    EXPECT_EQ(Calibrate(bench.link, bench.buffer, bench.log, hooks, {'A', 'B', 0}).end,
              CalibrationEnd::RestoreFailed);
    EXPECT_EQ(bench.log.lines.back(), "Fehler beim Wiederherstellen der Reaktionsgeschwindigkeit!");
    EXPECT_EQ(bench.device().cell(cells::kFirstCalDay), cells::kErased);
}

TEST_F(Calibration, EndsQuietlyWithoutReadOrLink) {
    hooks.today = [] { return CalendarDate{2019, 3, 9}; };
    hooks.readSettings = [] { return std::nullopt; };
    hooks.ensureLink = [this] { return bench.handle; };
    EXPECT_EQ(Calibrate(bench.link, bench.buffer, bench.log, hooks, {}).end,
              CalibrationEnd::ReadFailed);
    hooks.readSettings = [] { return 1; };
    hooks.ensureLink = [] { return FtHandle{0}; };
    EXPECT_EQ(Calibrate(bench.link, bench.buffer, bench.log, hooks, {}).end,
              CalibrationEnd::NoLink);
    EXPECT_TRUE(bench.takeFrames().empty());
    EXPECT_TRUE(bench.log.lines.empty());
}

TEST(CalibrationValues, TesterMarkBytesAndYearBytes) {
    struct Mark {
        const char* field;
        std::uint8_t byte;
    };
    for (const Mark& m : {Mark{"A", 'A'}, Mark{"", 0}, Mark{"Bx", 'B'}, Mark{"Ä", 0xC4},
                          Mark{"€", 0x80}, Mark{"Ж", '?'}, Mark{"\xC3", '?'}}) {
        EXPECT_EQ(TesterMarkByte(m.field), m.byte) << m.field;
    }
    EXPECT_EQ(YearByte(2019), 19);
    EXPECT_EQ(YearByte(2000), 0);
    EXPECT_EQ(YearByte(2255), 255);
    EXPECT_EQ(YearByte(2256), 0);
}

}  // namespace
}  // namespace zaz
