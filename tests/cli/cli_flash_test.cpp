// zazodur-cli hex and flash on the simulated bench, in virtual time: a full
// image lands in the bench's flash byte for byte, and a bad file never
// touches the device.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "backends/sim/bench_config.h"
#include "backends/sim/sim_ftdi.h"
#include "cli/cli_session.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/run_cli.h"
#include "core/settings/device_cells.h"
#include "tests/cli/cli_run.h"
#include "tests/common/test_files.h"

namespace zaz::cli {
namespace {

using zaz::test::TempPath;
using zaz::test::WriteTempFile;

using Bytes = std::vector<std::uint8_t>;

// A 16,384-byte image (application and top area) and its Intel HEX text in
// records of 32 bytes, CR LF line ends.
Bytes FullImage() {
    // Each byte is a*31 + (a >> 8), cut to 8 bits, so neighbouring bytes and 256-byte pages
    // differ. For example a = 1 gives 31, and a = 0x100 gives 7937 mod 256 = 1. The image covers
    // 0x0000-0x3FFF, both areas.
    Bytes image(0x4000);
    for (std::size_t a = 0; a < image.size(); ++a)
        image[a] = static_cast<std::uint8_t>(a * 31 + (a >> 8));
    return image;
}

// Emits 0x4000 / 32 = 512 data records, then the end-of-file record.
std::string HexText(const Bytes& image) {
    std::string text;
    char pair[3];
    for (std::size_t at = 0; at < image.size(); at += 32) {
        // Record header: byte count 0x20, the 16-bit address high byte first, then type 00 (data).
        // The highest address, 0x3FE0, still fits in two bytes.
        Bytes record = {32, static_cast<std::uint8_t>(at >> 8), static_cast<std::uint8_t>(at), 0};
        record.insert(record.end(), image.begin() + at, image.begin() + at + 32);
        std::uint8_t sum = 0;
        for (std::uint8_t b : record) sum = static_cast<std::uint8_t>(sum + b);
        // The check byte is the two's complement of the byte sum, so a whole record sums to zero
        // mod 256. A sum of 0 gives 0x100, which the cast turns into 0.
        record.push_back(static_cast<std::uint8_t>(0x100 - sum));
        text += ':';
        for (std::uint8_t b : record) {
            std::snprintf(pair, sizeof pair, "%02X", b);
            text += pair;
        }
        text += "\r\n";
    }
    return text + ":00000001FF\r\n";
}

// The block frames that a wire trace shows written, in order.
std::vector<Bytes> BlockFramesInTrace(const std::string& tracePath) {
    // Each trace line is read as a time token, an event token, then two-digit hex byte tokens.
    // Only write events are kept.
    std::ifstream in(tracePath);
    std::vector<Bytes> frames;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string ms, event;
        words >> ms >> event;
        if (event != "write") continue;
        Bytes bytes;
        std::string hex;
        // Reading stops at the first token that is not two characters long, so any text after the
        // bytes is ignored.
        while (words >> hex && hex.size() == 2)
            bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex, nullptr, 16)));
        // Only writes of exactly 67 bytes are kept, and all others are dropped by size. The test
        // reads these as block number, a zero byte, 64 image bytes and one closing byte.
        if (bytes.size() == 67) frames.push_back(bytes);
    }
    return frames;
}

TEST(CliFlash, FullImageIsProgrammedByteForByte) {
    const Bytes image = FullImage();
    const std::string file = WriteTempFile("full.hex", HexText(image));
    VirtualClock clock;
    SimFtdi bench(DefaultBench(), clock);
    // Read before flashing so the counter check below can tell an erased cell from one that
    // already counted updates.
    const std::uint8_t updatesBefore = bench.device()->cell(cells::kUpdateCount);
    CliOptions options;
    // Answers the confirmation up front, so no terminal is needed.
    options.yes = true;
    std::ostringstream out;
    std::ostringstream err;
    StreamLog log(out, &err);
    CliSession session{bench, clock, log, err, options};
    // Data output shares the log's stream, so the success lines can be searched in one string.
    session.data = &out;

    EXPECT_EQ(RunFlash(session, {file}), kExitOk) << out.str() << err.str();
    // Closed before the checks, so they see the device as the session leaves it.
    CloseCliLink(session);

    // Only the application area, 0x0000-0x39FF (14,848 bytes), must end up in flash. The top area
    // from 0x3A00 is not part of it.
    EXPECT_EQ(bench.device()->flash(), Bytes(image.begin(), image.begin() + 0x3A00));
    // 0x3A00 / 64 = 232 blocks of 64 bytes.
    EXPECT_EQ(bench.device()->bootloader().blocksProgrammed(), 232);
    // An erased cell counts as no updates yet, so the first update stores 1. Otherwise the count
    // goes up by one.
    EXPECT_EQ(bench.device()->cell(cells::kUpdateCount),
              updatesBefore == cells::kErased ? 1 : updatesBefore + 1);
    EXPECT_EQ(bench.device()->mode(), SimDevice::Mode::Operating);  // restarted at the end
    EXPECT_NE(out.str().find("Programmierung erfolgreich!\nBitte neu verbinden!\n"),
              std::string::npos);
    EXPECT_EQ(err.str(), "");
}

TEST(CliFlash, CommandLinePutsExactlyTheImagesBlocksOnTheWire) {
    const Bytes image = FullImage();
    const std::string file = WriteTempFile("wire.hex", HexText(image));
    const std::string trace = TempPath("wire.trace");
    // Runs the full command line against the default simulated bench. --trace records the wire
    // events in a file that is parsed afterwards.
    const CliRun run = RunProgram({"--simulate", "--yes", "--trace", trace, "flash", file});
    EXPECT_EQ(run.status, kExitOk) << run.out << run.err;
    const std::vector<Bytes> frames = BlockFramesInTrace(trace);
    // ASSERT stops the test here, so the loop never indexes past the frames found.
    ASSERT_EQ(frames.size(), 232u);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Frame i carries i in its first byte, which works because 232 fits in a byte. The second
        // byte is zero.
        EXPECT_EQ(frames[i][0], i);
        EXPECT_EQ(frames[i][1], 0);
        // Bytes 2 to 65 must equal the image at i*64. For example, block 3 carries bytes
        // 0xC0-0xFF.
        EXPECT_TRUE(std::equal(frames[i].begin() + 2, frames[i].end() - 1, image.begin() + i * 64))
            << "block " << i;
    }
}

// Files that must never reach the device: the device is not even woken.
TEST(CliFlash, BadFilesExit3BeforeTheDeviceIsTouched) {
    // One case is a label, the file path, and the text expected on stderr.
    struct Case {
        const char* name;
        std::string path;
        const char* error;
    };
    // The cases are a file that does not exist, two records that differ only in their last byte,
    // and a single record at 0x3A00 with nothing below it.
    const std::vector<Case> cases = {
        {"missing", TempPath("none.hex"), "Fehler: kann Datei nicht öffnen"},
        {"bad check byte", WriteTempFile("bad.hex", ":0300300002337A1E\n:0300300002337A1F\n"),
         "hex2bin error: crc checksum error"},
        {"nothing for the application area",
         WriteTempFile("top.hex", ":013A000011B4\n:00000001FF\n"),
         "Die Datei enthält keine Daten für den Programmbereich"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string trace = TempPath("bad.trace");
        const CliRun run = RunProgram({"--simulate", "--yes", "--trace", trace, "flash", c.path});
        // All three are reported as file errors, not device errors.
        EXPECT_EQ(run.status, kExitFile);
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        std::ifstream in(trace);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        // No open event in the trace shows the device was never opened.
        EXPECT_EQ(text.find(" open "), std::string::npos) << text;
    }
}

TEST(CliFlash, FailedTransfersExit1) {
    struct Case {
        const char* name;
        const char* benchKeys;
        const char* lastReport;
    };
    // Each case holds bench keys that inject one fault and the last report expected on stdout.
    for (const Case& c :
         {Case{"resent block", "boot_faulty_block = 1\nboot_faulty_answers = 1\n",
               "Programmierung fehlgeschlagen!"},
          Case{"unknown answer", "boot_odd_answer_block = 2\n", "Fehler: Unbekannte Blockantwort"},
          Case{"no handshake answer", "boot_no_handshake_answer = yes\n",
               "Fehler: Ungültige oder keine Antwort beim Verbindungsaufbau"}}) {
        SCOPED_TRACE(c.name);
        const std::string bench = WriteTempFile(
            "fault.ini", std::string("[adapter1]\nport_id = 77\n[device1]\n") + c.benchKeys);
        const std::string file =
            WriteTempFile("small.hex", ":0300300002337A1E\n:0100BF004000\n:00000001FF\n");
        const CliRun run = RunProgram({"--simulate=" + bench, "--yes", "flash", file});
        // Every injected fault ends with the device exit code, distinct from the file exit code.
        EXPECT_EQ(run.status, kExitDevice);
        EXPECT_NE(run.out.find(c.lastReport), std::string::npos) << run.out;
    }
}

// A bootloader that never answers the handshake got no block: the firmware
// is unchanged, the lines say so instead of an incomplete firmware, and the
// closing restart brings the device back into its operating mode.
TEST(CliFlash, AnUnansweredHandshakeTransfersNothingAndRestarts) {
    // The device section sets the bootloader to never answer the handshake.
    const std::string bench = WriteTempFile(
        "silent-boot.ini", "[adapter1]\nport_id = 77\n[device1]\nboot_no_handshake_answer = yes\n");
    const std::string file =
        WriteTempFile("small.hex", ":0300300002337A1E\n:0100BF004000\n:00000001FF\n");
    const CliRun run = RunProgram({"--simulate=" + bench, "--yes", "flash", file});
    EXPECT_EQ(run.status, kExitDevice);
    const std::string failed = "Fehler: Ungültige oder keine Antwort beim Verbindungsaufbau\n";
    const std::string nothing =
        "Es wurde nichts übertragen: die Firmware im Gerät ist unverändert.\n"
        "Ob das Gerät im Updatemodus wartet, ist nicht bekannt: der Neustart am Ende startet es "
        "neu.\n";
    const std::string restarted = "Verbindung getrennt, Gerät im Betriebsmodus !\n";
    const auto at = run.out.find(failed);
    ASSERT_NE(at, std::string::npos) << run.out;
    // The failure line must come before the explanation that nothing was transferred.
    EXPECT_LT(at, run.out.find(nothing)) << run.out;
    // The restart line must follow the explanation directly, with nothing between them.
    EXPECT_NE(run.out.find(nothing + restarted), std::string::npos) << run.out;
    // No wording that suggests a partial transfer or a device left in update mode may appear on
    // either stream.
    for (const char* never :
         {"möglicherweise unvollständig", "Vom Bootloader bestätigt", "noch im Updatemodus"}) {
        EXPECT_EQ(run.out.find(never), std::string::npos) << never;
        EXPECT_EQ(run.err.find(never), std::string::npos) << never;
    }
}

TEST(CliHex, SummaryAndWholeImage) {
    const Bytes image = FullImage();
    const std::string file = WriteTempFile("sum.hex", HexText(image));
    const std::string bin = TempPath("sum.bin");
    // --bin writes the whole 0x0000-0x3FFF image to a binary file.
    const CliRun run = RunProgram({"hex", file, "--bin", bin});
    EXPECT_EQ(run.status, kExitOk) << run.err;
    EXPECT_NE(
        run.out.find("Programmbereich 0x0000-0x39FF: lowWritten 0x0000, highWritten 0x39FF\n"),
        std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Oberer Bereich 0x3A00-0x3FFF: lowWritten 0x3A00, highWritten 0x3FFF\n"),
              std::string::npos);
    // Same 232 blocks as flashing, because only the application area is counted.
    EXPECT_NE(run.out.find("Blöcke für den Bootloader: 232\n"), std::string::npos);
    std::ifstream in(bin, std::ios::binary);
    const Bytes written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The binary holds both areas, all 16,384 bytes, unlike flash.
    EXPECT_EQ(written, image);

    // An extended segment address record (type 02) is rejected as a file error.
    const CliRun bad = RunProgram({"hex", WriteTempFile("type2.hex", ":020000020000FC\n")});
    EXPECT_EQ(bad.status, kExitFile);
    EXPECT_EQ(bad.err, "hex2bin error: extended segment address record not supported\n");

    const CliRun small =
        RunProgram({"hex", WriteTempFile("small.hex", ":0300300002337A1E\n:00000001FF\n")});
    EXPECT_EQ(small.status, kExitOk);
    // An untouched area is reported with low above high (0x3FFF, 0x3A00) and marked as nothing
    // written.
    EXPECT_NE(small.out.find("Oberer Bereich 0x3A00-0x3FFF: lowWritten 0x3FFF, highWritten 0x3A00 "
                             "(nichts geschrieben)\n"),
              std::string::npos)
        << small.out;
    // The three bytes at 0x0030 all lie in block 0, so one block.
    EXPECT_NE(small.out.find("Blöcke für den Bootloader: 1\n"), std::string::npos);

    // --bin without a path is a usage error.
    EXPECT_EQ(RunProgram({"hex", file, "--bin"}).status, kExitUsage);
}

// Records the reader skips whole (across 0x39FF/0x3A00, above 0x3FFF) are
// counted in one line, before flash's question; the update's reading of the
// file is unchanged.
TEST(CliHex, SkippedRecordsAreCountedInOneLine) {
    // 16-byte record at 0x39F8 ends at 0x3A07, crossing the boundary: 16 skipped. A type 04 record
    // sets the upper address to 0x0001, so the 4-byte record lands at 0x10000, above 0x3FFF: 4
    // skipped. 16 + 4 = 20. Only the 0x0030 record remains, which makes 1 block.
    const std::string file = WriteTempFile("skips.hex",
                                           ":0300300002337A1E\n"
                                           ":1039F8005A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A1F\n"
                                           ":020000040001F9\n"
                                           ":0400000001020304F2\n"
                                           ":00000001FF\n");
    const std::string line =
        "Übersprungen: 20 Datenbytes in Datensätzen außerhalb von 0x0000-0x3FFF oder über "
        "eine Bereichsgrenze (0x39FF/0x3A00, 0x3FFF)\n";
    const CliRun hex = RunProgram({"hex", file});
    EXPECT_EQ(hex.status, kExitOk) << hex.err;
    // The skip line follows the block count directly.
    EXPECT_NE(hex.out.find("Blöcke für den Bootloader: 1\n" + line), std::string::npos) << hex.out;

    const CliRun json = RunProgram({"--json", "hex", file});
    // JSON reports the same count under skipped_bytes.
    EXPECT_NE(json.out.find("\"blocks\": 1,\n  \"skipped_bytes\": 20,"), std::string::npos)
        << json.out;

    // Without a terminal and --yes the question refuses, after the line.
    const CliRun refused = RunProgram({"--simulate", "flash", file});
    // The refusal is a usage error, yet the skip line was already printed.
    EXPECT_EQ(refused.status, kExitUsage);
    EXPECT_NE(refused.out.find(line), std::string::npos) << refused.out;

    const CliRun flashed = RunProgram({"--simulate", "--yes", "flash", file});
    EXPECT_EQ(flashed.status, kExitOk) << flashed.err;
    // The skip line must appear before the first mention of update mode.
    EXPECT_LT(flashed.out.find(line), flashed.out.find("Updatemodus")) << flashed.out;

    const CliRun clean = RunProgram(
        {"--json", "hex", WriteTempFile("clean.hex", ":0300300002337A1E\n:00000001FF\n")});
    // A file with nothing skipped prints no skip line and reports 0 in JSON.
    EXPECT_EQ(clean.err.find("Übersprungen"), std::string::npos) << clean.err;
    EXPECT_NE(clean.out.find("\"skipped_bytes\": 0,"), std::string::npos) << clean.out;
}

}  // namespace
}  // namespace zaz::cli
