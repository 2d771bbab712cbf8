// The version check, the device information and the cell reads and writes,
// on the simulated bench (and on scripted replies where single cell reads
// must fail).
#include <gtest/gtest.h>

#include "core/service/eeprom_cells.h"
#include "core/service/version_info.h"
#include "core/settings/device_cells.h"
#include "tests/core/service_bench.h"

namespace zaz {
namespace {

using Lines = std::vector<std::string>;
// Seventy-one hyphens, the separator that a failed version check puts in the log just before its
// error line.
const std::string kHyphens(71, '-');

// Compatibility follows the required version and not the device's own. Firmware 53 with required
// 53 is still refused, and required 55 asks for V5.5x even on a V5.4 device. The ID is shown in
// decimal, so 0x1234 appears as 4660.
TEST(VersionCheck, ValidRepliesWriteIdentityAndCompatibility) {
    struct Case {
        std::uint8_t version;
        std::uint16_t id;
        std::uint8_t required;
        VersionOutcome outcome;
        Lines lines;
    };
    const Case cases[] = {
        {54,
         0x1234,
         54,
         VersionOutcome::Compatible,
         {"Gerät V5.4", "ID:4660", "Manager-Software V5.40 ist kompatibel"}},
        {53,
         0x0007,
         53,
         VersionOutcome::Incompatible,
         {"Gerät V5.3", "ID:7", "Falsche Manager-Software Version, benötige V5.3x !!!"}},
        {54,
         1,
         55,
         VersionOutcome::Incompatible,
         {"Gerät V5.4", "ID:1", "Falsche Manager-Software Version, benötige V5.5x !!!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.front());
        DeviceConfig device = DefaultDevice();
        device.firmwareVersion = c.version;
        device.deviceId = c.id;
        device.requiredVersion = c.required;
        test::ServiceBench bench(device);
        bench.log.lines = {"earlier"};
        const VersionResult result =
            CheckVersion(bench.link, bench.handle, bench.buffer, bench.log);
        // The check costs exactly one frame on the line, and no other traffic shows in the trace.
        EXPECT_EQ(bench.takeFrames(), Lines{"02 ff 01"});
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.identity.deviceId, c.id);
        EXPECT_EQ(bench.log.lines, c.lines);  // cleared first
    }
}

// Unlike a valid reply, a failure keeps the earlier log lines and appends the separator and the
// error. A silent device gives NoReply, and a reply with a bad check gives BadCheck.
TEST(VersionCheck, FailedRepliesAddTheirErrorToTheLog) {
    for (const bool silent : {false, true}) {
        test::ServiceBench bench;
        bench.device().setSilent(silent);
        // Only the talking device gets a corrupted reply, so each pass tests one failure alone.
        bench.device().corruptNextReplies(silent ? 0 : 1);
        bench.log.lines = {"earlier"};
        const VersionResult result =
            CheckVersion(bench.link, bench.handle, bench.buffer, bench.log);
        EXPECT_EQ(result.outcome, silent ? VersionOutcome::NoReply : VersionOutcome::BadCheck);
        EXPECT_EQ(bench.log.lines, (Lines{"earlier", kHyphens,
                                          silent ? "Keine oder falsche Antwort vom Gerät !!!"
                                                 : "FEHLER IN DER DATENÜBERTRAGUNG !!!"}));
    }
}

TEST(DeviceInformation, CalibratedAndNeverCalibrated) {
    DeviceConfig device = DefaultDevice();
    device.cells[240] = 9;
    device.cells[241] = 3;
    device.cells[242] = 19;
    device.cells[230] = 'A';
    device.cells[231] = 'B';
    device.cells[232] = 'C';
    device.cells[254] = 4;
    device.cells[255] = 0;
    test::ServiceBench bench(device);
    DeviceInfo info = ReadDeviceInfo(bench.link, bench.handle, bench.buffer, bench.log);
    EXPECT_TRUE(info.calibrated);
    EXPECT_EQ(bench.log.lines, (Lines{"Erstmalig kalibriert am 9.03.19", "Prüfer: ABC",
                                      "Kalibrierungen: 4", "Update: 0"}));
    const Lines trace = bench.takeTrace();
    Lines frames;
    // The loop collects the written frames and checks the timing after each echo. std::stoll reads
    // the timestamp that begins each trace line, so the difference is in milliseconds.
    for (std::size_t i = 0; i < trace.size(); ++i) {
        const std::size_t at = trace[i].find(" write ");
        if (at != std::string::npos) frames.push_back(trace[i].substr(at + 7));
        // Each cell's reply is read 250 ms after its echo.
        if (trace[i].find(" read 3 ") == std::string::npos) continue;
        ASSERT_LT(i + 1, trace.size());
        EXPECT_NE(trace[i + 1].find(" read 2 "), std::string::npos);
        EXPECT_EQ(std::stoll(trace[i + 1]) - std::stoll(trace[i]), 250) << trace[i];
    }
    // The date cells are read first, then the tester cells, then the two counters. Each frame is
    // the cell number, 0xfe and the low byte of their sum, so 0xf0 + 0xfe = 0x1ee gives 0xee.
    EXPECT_EQ(frames, (Lines{"f0 fe ee", "f1 fe ef", "f2 fe f0", "e6 fe e4", "e7 fe e5", "e8 fe e6",
                             "fe fe fc", "ff fe fd"}));

    // With the day cell erased, all three date cells and both counters are still read, but the
    // tester cells are not.
    bench.device().setCell(240, cells::kErased);
    info = ReadDeviceInfo(bench.link, bench.handle, bench.buffer, bench.log);
    EXPECT_FALSE(info.calibrated);
    EXPECT_EQ(bench.log.lines, (Lines{"Nicht kalibriert!", "Kalibrierungen: 4", "Update: 0"}));
    EXPECT_EQ(bench.takeFrames().size(), 5u);  // no tester cells read
}

// Scripted replies: each cell read is a 3-byte echo and then `reply`.
struct CellReply {
    std::vector<std::uint8_t> reply;
};

// The fake's read queue gets three zero bytes standing for the echo of each request, then the
// scripted reply bytes.
void Script(test::FakeFtdi& api, const std::vector<CellReply>& replies) {
    for (const CellReply& r : replies) {
        api.readData.insert(api.readData.end(), {0, 0, 0});
        api.readData.insert(api.readData.end(), r.reply.begin(), r.reply.end());
    }
}

// Each case's script holds exactly the replies that ReadDeviceInfo should ask for. The empty queue
// checked at the end proves that skipped cells were never requested.
TEST(DeviceInformation, FailedCellReads) {
    struct Case {
        const char* name;
        std::vector<CellReply> replies;
        Lines lines;
        int failed;
    };
    // A reply whose two bytes disagree is treated as no valid answer.
    const CellReply bad{{5, 6}};  // inconsistent
    const CellReply none{{}};     // only last: a queue cannot model the time-out
    const Case cases[] = {
        {"counts unanswered",
         {{{9, 9}}, {{3, 3}}, {{19, 19}}, {{'A', 'A'}}, {{'B', 'B'}}, {{'C', 'C'}}, bad, none},
         {"Erstmalig kalibriert am 9.03.19", "Prüfer: ABC",
          "Zelle 254: keine oder falsche Antwort vom Gerät !",
          "Zelle 255: keine oder falsche Antwort vom Gerät !"},
         2},
        // A failed read says nothing about calibration: never "Nicht kalibriert!".
        {"month inconsistent: the date is unread",
         {{{9, 9}}, bad, {{19, 19}}, {{2, 2}}, {{1, 1}}},
         {"Zelle 241: keine oder falsche Antwort vom Gerät !",
          "Datum der ersten Kalibrierung nicht lesbar !", "Kalibrierungen: 2", "Update: 1"},
         1},
        // An erased day that did answer still decides it.
        {"erased day, month unread",
         {{{255, 255}}, bad, {{19, 19}}, {{2, 2}}, {{1, 1}}},
         {"Zelle 241: keine oder falsche Antwort vom Gerät !", "Nicht kalibriert!",
          "Kalibrierungen: 2", "Update: 1"},
         1},
        {"a tester character unanswered shows as ?",
         {{{9, 9}}, {{3, 3}}, {{19, 19}}, {{'A', 'A'}}, bad, {{0xC4, 0xC4}}, {{1, 1}}, {{0, 0}}},
         {"Erstmalig kalibriert am 9.03.19", "Zelle 231: keine oder falsche Antwort vom Gerät !",
          "Prüfer: A?Ä", "Kalibrierungen: 1", "Update: 0"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualClock clock;
        test::FakeFtdi api;
        LinkContext link{api, clock};
        Script(api, c.replies);
        ReplyBuffer buffer{};
        test::RecordingLog log;
        // Handle 1 is just a non-zero handle for the fake, and the count returned must match the
        // cells reported in the log.
        EXPECT_EQ(ReadDeviceInfo(link, 1, buffer, log).failedReads, c.failed);
        EXPECT_EQ(log.lines, c.lines);
        EXPECT_TRUE(api.readData.empty());
    }
}

// Writing cell 100 sends a single frame of value, cell and low byte of their sum, so 200 + 100 =
// 300 gives 0x2c. Cells 254 and 255 are refused before anything is written.
TEST(EepromCells, WriteSendsOneFrameAndRefusesTheCommandAddresses) {
    test::ServiceBench bench;
    EXPECT_TRUE(WriteCell(bench.link, bench.handle, 100, 200));
    EXPECT_EQ(bench.takeFrames(), Lines{"c8 64 2c"});
    EXPECT_EQ(bench.device().cell(100), 200);
    for (const int cell : {254, 255}) {
        EXPECT_FALSE(WriteCell(bench.link, bench.handle, static_cast<std::uint8_t>(cell), 1));
    }
    EXPECT_TRUE(bench.takeFrames().empty());
}

// A listing clears the log first and shows each cell as hex and decimal. It waits 400 ms for each
// reply, so three cells cost at least 1200 ms of virtual time.
TEST(EepromCells, ListingARange) {
    DeviceConfig device = DefaultDevice();
    device.cells[240] = 9;
    device.cells[241] = 3;
    device.cells[242] = 19;
    test::ServiceBench bench(device);
    bench.log.lines = {"earlier"};
    const std::int64_t start = bench.clock.nowMs();
    CellListing listing =
        ListCells(bench.link, bench.handle, bench.buffer, bench.log, 240, [] { return 242; });
    EXPECT_EQ(bench.log.lines,
              (Lines{"Adr:240 -> 0x09 (9)", "Adr:241 -> 0x03 (3)", "Adr:242 -> 0x13 (19)"}));
    EXPECT_TRUE(listing.complete());
    EXPECT_GE(bench.clock.nowMs() - start, 3 * 400);
    // Each reply is read 400 ms after its echo.
    const Lines trace = bench.takeTrace();
    int replies = 0;
    for (std::size_t i = 0; i + 1 < trace.size(); ++i) {
        if (trace[i].find(" read 3 ") == std::string::npos) continue;
        ASSERT_NE(trace[i + 1].find(" read 2 "), std::string::npos);
        EXPECT_EQ(std::stoll(trace[i + 1]) - std::stoll(trace[i]), 400);
        ++replies;
    }
    EXPECT_EQ(replies, 3);

    // A cell whose reply is inconsistent gets a line of its own; the listing goes on.
    bench.device().corruptNextReplies(1);
    // The earlier three lines are gone, so every listing starts from a cleared log.
    listing = ListCells(bench.link, bench.handle, bench.buffer, bench.log, 240, [] { return 241; });
    EXPECT_EQ(bench.log.lines,
              (Lines{"Adr:240 -> keine oder falsche Antwort", "Adr:241 -> 0x03 (3)"}));
    EXPECT_EQ(listing.unanswered, std::vector<int>{240});
    EXPECT_FALSE(listing.complete());

    // An end below the start clears the log and reads nothing.
    bench.takeFrames();
    bench.log.lines = {"earlier"};
    EXPECT_TRUE(ListCells(bench.link, bench.handle, bench.buffer, bench.log, 10, [] {
                    return 9;
                }).answered.empty());
    EXPECT_TRUE(bench.log.lines.empty());
    EXPECT_TRUE(bench.takeFrames().empty());

    // The whole range ends at 255 without wrapping around.
    listing = ListCells(bench.link, bench.handle, bench.buffer, bench.log, 254, [] { return 255; });
    EXPECT_EQ(listing.answered.size(), 2u);
}

// Only unanswered cells in a row count toward giving up. Two failures followed by answers reset
// the run, while a silent device stops after cells 20..22 with three frames sent out of a range of
// 236 cells.
TEST(EepromCells, ListingGivesUpAfterThreeUnansweredCellsInARow) {
    test::ServiceBench bench;
    // Two unanswered, then answers: the listing goes on. A silent device: it stops.
    bench.device().corruptNextReplies(2);
    CellListing listing =
        ListCells(bench.link, bench.handle, bench.buffer, bench.log, 10, [] { return 13; });
    EXPECT_EQ(listing.unanswered, (std::vector<int>{10, 11}));
    EXPECT_FALSE(listing.gaveUp);
    EXPECT_EQ(listing.answered.size(), 2u);
    bench.device().setSilent(true);
    bench.takeFrames();
    listing = ListCells(bench.link, bench.handle, bench.buffer, bench.log, 20, [] { return 255; });
    EXPECT_TRUE(listing.gaveUp);
    EXPECT_EQ(listing.unanswered, (std::vector<int>{20, 21, 22}));
    EXPECT_EQ(bench.log.lines,
              (Lines{"Adr:20 -> keine oder falsche Antwort", "Adr:21 -> keine oder falsche Antwort",
                     "Adr:22 -> keine oder falsche Antwort",
                     "3 Zellen nacheinander ohne Antwort: Lesen abgebrochen !"}));
    EXPECT_EQ(bench.takeFrames().size(), 3u);
}

// The stop callable is asked before each cell and first returns true on its third call, so only
// cells 0 and 1 are read.
TEST(EepromCells, ListingStopsWhenAskedBeforeTheNextCell) {
    test::ServiceBench bench;
    int asked = 0;
    const CellListing listing = ListCells(
        bench.link, bench.handle, bench.buffer, bench.log, 0, [] { return 255; },
        [&] { return ++asked > 2; });
    EXPECT_TRUE(listing.stopped);
    EXPECT_EQ(listing.answered.size(), 2u);
    EXPECT_EQ(bench.takeFrames().size(), 2u);
}

}  // namespace
}  // namespace zaz
