// The update steps in core: the update-mode command, and reading the file
// before anything is programmed, against the simulated bench.
#include "core/update/firmware_update.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/settings/device_cells.h"
#include "tests/core/update_bench.h"

namespace zaz {
namespace {

namespace fs = std::filesystem;

// Each test gets its own directory under the system temp path, named from the run's random seed
// and the test's name, so tests do not share files; TearDown removes the directory with everything
// written into it.
class FirmwareFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("zaz_fw_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Writes in binary mode so "\r\n" line ends reach the reader unchanged. The temporary stream
    // is closed at the end of the statement, so the file is complete before its path is returned.
    std::string write(const std::string& name, const std::string& text) {
        const fs::path path = dir / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    fs::path dir;
};

// Every case fails before a transfer begins. The adapter is never opened and nothing goes on the
// wire. The device stays in its bootloader, and flash at 0x30, where the good record would put
// 0x02, still reads 0xFF. The log ends with the reminder that the device is still in update mode.
TEST_F(FirmwareFiles, OnlyAValidImageIsProgrammed) {
    // One data record writing 02 33 7A at 0x0030, then the end record, with CR LF line ends.
    const std::string good = ":0300300002337A1E\r\n:00000001FF\r\n";
    struct Case {
        const char* name;
        std::string text;  // empty name: the file does not exist
        bool exists;
        bool failAllocation;
        ImageLoad load;
        std::vector<std::string> log;
    };
    const std::string stillInUpdateMode =
        "Gerät ist noch im Updatemodus! Verlassen durch Ausschalten!";
    // In the second case the first record is valid but the second has check byte 1F instead of 1E,
    // so a good start does not save the file. The third case reads a valid file but cannot
    // allocate the image.
    const std::vector<Case> cases = {
        {"missing file",
         "",
         false,
         false,
         ImageLoad::CannotOpen,
         {"Fehler: kann Datei nicht öffnen", stillInUpdateMode}},
        {"not Intel HEX after a good record",
         ":0300300002337A1E\n:0300300002337A1F\n",
         true,
         false,
         ImageLoad::NotHex,
         {"Fehler: Datei @ ist kein gueltges Hex-File\n", stillInUpdateMode}},
        {"area buffer not allocated",
         good,
         true,
         true,
         ImageLoad::NoMemory,
         {"Fehler: kein Speicher für das Update-Abbild", stillInUpdateMode}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::UpdateBench b;
        b.enterBootloader();
        // The missing-file case points at none.hex, which is never written into the test
        // directory.
        const std::string path = c.exists ? write("fw.hex", c.text) : (dir / "none.hex").string();
        FirmwareUpdateContext context{b.link, b.log, kDefaultPortId, b.observer};
        int allocations = 0;
        // Replaces the area allocator so that the first call goes through to InitHexArea and the
        // second returns -1. The counter is captured by reference and starts at zero for each
        // case.
        if (c.failAllocation) {
            context.initArea = [&](std::uint32_t s, std::uint32_t e, std::uint32_t m,
                                   std::uint8_t f, HexArea& area) {
                return ++allocations == 2 ? -1 : InitHexArea(s, e, m, f, area);
            };
        }
        const FirmwareUpdateResult result = RunFirmwareUpdate(context, path);
        EXPECT_EQ(result.load, c.load);
        EXPECT_FALSE(result.adapterOpened);
        EXPECT_TRUE(b.wire.writes.empty());
        std::vector<std::string> expected = c.log;
        // The not-Intel-HEX message names the file, so its '@' placeholder is swapped for this
        // case's path before comparing.
        if (c.load == ImageLoad::NotHex) expected[0].replace(expected[0].find('@'), 1, path);
        EXPECT_EQ(b.log.lines, expected);
        EXPECT_EQ(b.device().mode(), SimDevice::Mode::Bootloader);
        EXPECT_EQ(b.device().flash()[0x30], 0xFF);
    }
}

// With the adapter closed beforehand, RunFirmwareUpdate has to open a link of its own. Byte 0x31
// then holds 0x33, the record's second data byte, and the adapter is closed again at the end.
TEST_F(FirmwareFiles, ValidImageIsProgrammedOverALinkOfItsOwn) {
    test::UpdateBench b;
    b.enterBootloader();
    CloseAdapter(b.link, b.handle);  // as the window does before the file dialog
    const std::string path = write("fw.hex", ":0300300002337A1E\n:00000001FF\n");
    FirmwareUpdateContext context{b.link, b.log, kDefaultPortId, b.observer};
    const FirmwareUpdateResult result = RunFirmwareUpdate(context, path);
    EXPECT_EQ(result.load, ImageLoad::Ok);
    EXPECT_TRUE(result.adapterOpened);
    EXPECT_EQ(result.transfer, TransferOutcome::Programmed);
    EXPECT_EQ(b.device().flash()[0x31], 0x33);
    EXPECT_FALSE(b.bench.adapter(0).isOpen());  // closed again after the transfer
}

// The end of a run the bootloader never answered, and the skipped bytes of a
// file with records beyond the image after the outcome of a completed one.
TEST_F(FirmwareFiles, EndLinesSayWhatHappenedToTheFirmware) {
    // Two data records are skipped here. The 16 bytes at 0x39F8 run to 0x3A07 across the
    // 0x39FF/0x3A00 boundary. The upper address 0x0001 moves the 8 bytes at 0x0000 to 0x10000,
    // outside 0x0000-0x3FFF. Together, 16 + 8 gives the 24 in the skipped line.
    const std::string beyond = write("beyond.hex",
                                     ":0300300002337A1E\n"
                                     ":1039F800A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A56F\n"
                                     ":020000040001F9\n"
                                     ":080000005A5A5A5A5A5A5A5A28\n"
                                     ":00000001FF\n");
    const std::string skipped =
        "Übersprungen: 24 Datenbytes in Datensätzen außerhalb von 0x0000-0x3FFF oder über eine "
        "Bereichsgrenze (0x39FF/0x3A00, 0x3FFF)";
    const std::string nothing =
        "Es wurde nichts übertragen: die Firmware im Gerät ist unverändert.";
    {
        SCOPED_TRACE("no bootloader listening");
        // Without a switch to the bootloader the handshake fails, and the skipped-bytes line
        // follows the handshake error, ahead of the nothing-transferred lines.
        test::UpdateBench b;  // the device was never switched: only echoes come back
        FirmwareUpdateContext context{b.link, b.log, kDefaultPortId, b.observer};
        const FirmwareUpdateResult result = RunFirmwareUpdate(context, beyond);
        EXPECT_EQ(result.transfer, TransferOutcome::HandshakeFailed);
        EXPECT_TRUE(NothingTransferred(result.transfer));
        // Only the last four lines are compared; what the run logs before them is left open.
        const std::vector<std::string> end(b.log.lines.end() - 4, b.log.lines.end());
        EXPECT_EQ(end, (std::vector<std::string>{
                           "Fehler: Ungültige oder keine Antwort beim Verbindungsaufbau", skipped,
                           nothing,
                           "Ob das Gerät im Updatemodus wartet, ist nicht bekannt: Verbinden "
                           "startet es neu."}));
        b.log.lines.clear();
        // Called directly with zero confirmed blocks, the report gives the same first line, but
        // its final line points to the restart at the end instead of to connecting.
        ReportUnfinishedUpdate(b.log, result.transfer, 0, result.blocks);
        EXPECT_EQ(b.log.lines, (std::vector<std::string>{
                                   nothing,
                                   "Ob das Gerät im Updatemodus wartet, ist nicht bekannt: der "
                                   "Neustart am Ende startet es neu."}));
    }
    {
        SCOPED_TRACE("programmed");
        test::UpdateBench b;
        b.enterBootloader();
        CloseAdapter(b.link, b.handle);
        FirmwareUpdateContext context{b.link, b.log, kDefaultPortId, b.observer};
        EXPECT_EQ(RunFirmwareUpdate(context, beyond).transfer, TransferOutcome::Programmed);
        // A completed transfer logs only the success line and, after it, the skipped-bytes line.
        EXPECT_EQ(b.log.lines, (std::vector<std::string>{
                                   "Programmierung erfolgreich!\nBitte neu verbinden!", skipped}));
    }
    // Unlike HandshakeFailed, none of these outcomes counts as nothing transferred.
    for (const TransferOutcome outcome :
         {TransferOutcome::UnknownAnswer, TransferOutcome::Stopped, TransferOutcome::AdapterLost,
          TransferOutcome::EndFrameLost, TransferOutcome::TooManyFaultyAnswers}) {
        EXPECT_FALSE(NothingTransferred(outcome));
    }
}

// No adapter is reached at kDefaultPortId + 1 on the bench, so the file loads but the transfer is
// skipped without a single write.
TEST_F(FirmwareFiles, MissingAdapterSkipsTheTransfer) {
    test::UpdateBench b;
    const std::string path = write("fw.hex", ":0300300002337A1E\n:00000001FF\n");
    FirmwareUpdateContext context{b.link, b.log, kDefaultPortId + 1, b.observer};
    const FirmwareUpdateResult result = RunFirmwareUpdate(context, path);
    EXPECT_EQ(result.load, ImageLoad::Ok);
    EXPECT_FALSE(result.adapterOpened);
    EXPECT_TRUE(b.wire.writes.empty());
}

// A stop asked for between blocks: the block under way is finished, no
// further block and no end frame go out, and the bootloader still waits.
TEST(StoppedTransfer, EndsBeforeTheNextBlockAndSaysWhatToDo) {
    // Asks to stop once the bootloader has confirmed `after` blocks; with 0 the stop is seen
    // before the first block.
    struct StopAfter : test::RecordingObserver {
        int after = 0;
        bool stopRequested(int confirmed) override { return confirmed >= after; }
    };
    for (const int after : {0, 3}) {
        SCOPED_TRACE(after);
        test::UpdateBench b;
        b.enterBootloader();
        StopAfter observer;
        observer.after = after;
        BootloaderLink boot{b.link, b.handle, b.log};
        // 319 data bytes, which the report below counts as five blocks.
        const UpdateImage image = test::ImageWithData(5 * 64 - 1);
        EXPECT_EQ(ProgramBlocks(boot, image, observer), TransferOutcome::Stopped);
        // The block under way is finished before the stop takes effect. For after = 3 the wire
        // carries 4 writes: the handshake and three blocks. For after = 0 not even the handshake
        // is sent.
        EXPECT_EQ(b.device().bootloader().blocksProgrammed(), after);
        EXPECT_EQ(b.device().mode(), SimDevice::Mode::Bootloader);
        // Handshake and `after` blocks: no end frame.
        EXPECT_EQ(b.wire.writes.size(), after == 0 ? 0u : 1u + after);

        b.log.lines.clear();
        // With no confirmed block the second line only says the firmware may be incomplete; with
        // three it says it is. The update-mode reminder ends both.
        ReportUnfinishedUpdate(b.log, TransferOutcome::Stopped, after, 5);
        EXPECT_EQ(b.log.lines,
                  (std::vector<std::string>{
                      "Vom Bootloader bestätigt: " + std::to_string(after) + " von 5 Blöcken",
                      after == 0 ? "Die Firmware im Gerät ist möglicherweise unvollständig: das "
                                   "Update muss wiederholt werden!"
                                 : "Die Firmware im Gerät ist unvollständig: das Update muss "
                                   "wiederholt werden!",
                      "Gerät ist noch im Updatemodus! Verlassen durch Ausschalten!"}));
    }
    test::RecordingLog log;
    // A programmed transfer writes nothing here.
    ReportUnfinishedUpdate(log, TransferOutcome::Programmed, 5, 5);
    EXPECT_TRUE(log.lines.empty());
}

// A silent device still counts as being in update mode; only a read error from the library gives
// ReadFailed. Each case sends exactly one frame: FA FF and the check byte F9, the low byte of 0xFA
// + 0xFF = 0x1F9.
TEST(EnterUpdateMode, OnlyALibraryErrorOnTheAnswerFails) {
    struct Case {
        const char* name;
        bool silent;
        int failReadsFrom;
        UpdateModeResult result;
    };
    for (const Case& c : {Case{"answered", false, -1, UpdateModeResult::InUpdateMode},
                          Case{"no answer in time", true, -1, UpdateModeResult::InUpdateMode},
                          Case{"library error", false, 1, UpdateModeResult::ReadFailed}}) {
        SCOPED_TRACE(c.name);
        test::UpdateBench b;
        b.connect();
        b.device().setSilent(c.silent);
        b.wire.failReadsFrom = c.failReadsFrom;
        std::uint8_t buffer[8] = {};
        EXPECT_EQ(EnterUpdateMode(b.link, b.handle, buffer), c.result);
        ASSERT_EQ(b.wire.writes.size(), 1u);
        EXPECT_EQ(b.wire.writes[0], (std::vector<std::uint8_t>{0xFA, 0xFF, 0xF9}));
    }
}

}  // namespace
}  // namespace zaz
