/*
 * Tests the bench-file reader. ParseBenchText takes text and LoadBenchFile takes a path; each
 * fills a BenchConfig and an error string and returns whether it succeeded. The tests cover the
 * built-in default bench, the key list against the documentation and the fuzz dictionary, the
 * shipped example file, every kind of value, and error messages that name the line and section.
 * They also check that a failed parse leaves the given bench as it was, that non-regular and
 * oversized files are refused, and that a byte-order mark and CRLF line ends are accepted.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "backends/sim/bench_config.h"
#include "core/link/link.h"
#include "core/settings/device_cells.h"
#include "tests/common/test_files.h"

namespace zaz {
namespace {

// The port id is built from two EEPROM words, so the tests compare the combined value instead of
// checking each word.
std::uint32_t PortIdOf(const AdapterConfig& adapter) {
    return PortIdFromEepromWords(adapter.eeprom43, adapter.eeprom44);
}

TEST(BenchFile, DefaultBenchIsOneCalibratedMeasuringDevice) {
    const BenchConfig bench = DefaultBench();
    ASSERT_EQ(bench.adapters.size(), 1u);
    const AdapterConfig& adapter = bench.adapters[0];
    EXPECT_EQ(adapter.type, 5u);
    EXPECT_EQ(PortIdOf(adapter), kDefaultPortId);
    EXPECT_FALSE(adapter.faults.busy);
    ASSERT_TRUE(adapter.device);
    const DeviceConfig& device = *adapter.device;
    EXPECT_FALSE(device.sensitivity);
    EXPECT_NE(device.measurements.tk, 0);
    // Neither byte of any reference word may be 0xFF.
    for (std::uint16_t reference : device.references) {
        EXPECT_NE(reference >> 8, 0xFF);
        EXPECT_NE(reference & 0xFF, 0xFF);
    }
    EXPECT_LT(device.cells[cells::kFirstCalDay], 32);  // calibrated before
    EXPECT_NE(device.cells[cells::kTesterMark], 0xFF);
    EXPECT_GT(device.cells[cells::kCalibrationCount], 0);
    EXPECT_EQ(device.deviceId & 1, 1);
    EXPECT_EQ(device.firmwareVersion, 42);
    EXPECT_EQ(device.requiredVersion, 54);
    EXPECT_LE(device.cells[6] + 2, device.cells[7]);  // on level below off level
    EXPECT_FALSE(device.faults.silent);
}

// Every key the reader accepts stands in its section's table of
// docs/bench.md and in the fuzzing dictionary, so neither can fall behind
// the reader.
TEST(BenchFile, EveryKeyIsDocumentedAndInTheFuzzDictionary) {
    // The path is worked out from __FILE__, so the test only finds the documents when __FILE__
    // names the source tree.
    const auto root = std::filesystem::path(__FILE__).parent_path() / "../..";
    const std::string docs = test::ReadWholeFile((root / "docs/bench.md").string());
    const std::string dict = test::ReadWholeFile((root / "fuzz/dict/bench_file.dict").string());
    ASSERT_FALSE(docs.empty());
    ASSERT_FALSE(dict.empty());
    const std::vector<BenchFileKey> keys = BenchFileKeys();
    EXPECT_GT(keys.size(), 50u);  // both tables, the settings names and the rest
    for (const BenchFileKey& key : keys) {
        // Each section has its own heading in the form "### `[section]`", and the key is looked up
        // only below its own heading.
        const std::size_t heading = docs.find("### `[" + key.section + "]`");
        ASSERT_NE(heading, std::string::npos) << key.section;
        // The table runs from the heading to the next line that starts with '#'. If there is none,
        // npos minus heading is huge, and substr stops at the end of the text.
        const std::string table = docs.substr(heading, docs.find("\n#", heading) - heading);
        EXPECT_NE(table.find("`" + key.name + "`"), std::string::npos)
            << key.name << " is missing in docs/bench.md under [" << key.section << "]";
        // The dictionary must hold each key's start as a whole line of its own, in double quotes.
        EXPECT_NE(dict.find("\n\"" + key.start + "\"\n"), std::string::npos)
            << key.start << " is missing in fuzz/dict/bench_file.dict";
    }
}

TEST(BenchFile, ExampleFileGivesTwoUsableAdaptersAndFaults) {
    const auto path =
        std::filesystem::path(__FILE__).parent_path() / "../../docs/bench-example.ini";
    BenchConfig bench;
    std::string error;
    ASSERT_TRUE(LoadBenchFile(path.string(), bench, error)) << error;
    // The example file has four adapters, and the test checks each one by its index.
    ASSERT_EQ(bench.adapters.size(), 4u);
    EXPECT_EQ(bench.adapters[0].type, 6u);
    EXPECT_FALSE(bench.adapters[0].device);
    EXPECT_TRUE(bench.adapters[1].faults.busy);
    EXPECT_EQ(PortIdOf(bench.adapters[1]), 1234567890u);
    EXPECT_EQ(PortIdOf(bench.adapters[2]), 3141592653u);
    ASSERT_TRUE(bench.adapters[2].device);
    // The third adapter's device gets exactly the default device's reference words.
    EXPECT_EQ(bench.adapters[2].device->references, DefaultDevice().references);

    const AdapterConfig& x = bench.adapters[3];
    EXPECT_EQ(x.type, 9u);
    EXPECT_EQ(PortIdOf(x), 4000000001u);
    EXPECT_EQ(x.serialNumber, "SIMX0004");
    ASSERT_TRUE(x.device);
    const DeviceConfig& device = *x.device;
    EXPECT_TRUE(device.sensitivity);
    // A device of the sensitivity kind has no t, tk or ton; the RejectsMistakesNamingThePlace case
    // with kind=sensitivity and TK=5 is refused.
    EXPECT_EQ(device.measurements.t + device.measurements.tk + device.measurements.ton, 0);
    EXPECT_EQ(device.deviceId, 0x1234);
    EXPECT_EQ(device.cells[6], 15);
    EXPECT_EQ(device.cells[240], 0xFF);
    EXPECT_EQ(device.references[2], 0xFFFF);
    EXPECT_EQ(device.faults.badCheckReplies, 2);
    EXPECT_TRUE(device.faults.stuckCells[9]);
    EXPECT_FALSE(device.faults.stuckCells[7]);
}

TEST(BenchFile, ReadsEveryKind) {
    BenchConfig bench;
    std::string error;
    // Section and key names are matched in any case, as [ADAPTER1] and eeprom44 show. Numbers may
    // be written in decimal, as 0x hex or as $ hex, and true and on both count as yes.
    ASSERT_TRUE(
        ParseBenchText("[ADAPTER1]\nEEPROM43=0\neeprom44=0\nvanish_after_calls=5\n"
                       "eeprom_fails=true\n"
                       "[device1]\nDynTime=1500\ncell.3=0x81\nsilent=on\nTon=$10\n"
                       "reply_delay_us=0\nstuck_cells=1, 2 3\ncounter=4294967295\n",
                       bench, error))
        << error;
    const AdapterConfig& adapter = bench.adapters.at(0);
    // Two zero EEPROM words still give the port id 0xA5F0F7D1, not zero.
    EXPECT_EQ(PortIdOf(adapter), 0xA5F0F7D1u);
    EXPECT_EQ(adapter.faults.vanishAfterCalls, 5);
    EXPECT_TRUE(adapter.faults.eepromFails);
    const DeviceConfig& device = *adapter.device;
    // DynTime is split over two cells with the high byte first: 1500 is 0x05DC, so cell 1 holds
    // 0x05 and cell 2 holds 0xDC.
    EXPECT_EQ(device.cells[1], 0x05);
    EXPECT_EQ(device.cells[2], 0xDC);
    EXPECT_EQ(device.cells[3], 0x81);
    EXPECT_TRUE(device.faults.silent);
    EXPECT_EQ(device.measurements.ton, 16);
    EXPECT_EQ(device.replyDelayUs, 0);
    // The list of stuck cells may be separated by commas, spaces or both.
    EXPECT_TRUE(device.faults.stuckCells[1] && device.faults.stuckCells[2] &&
                device.faults.stuckCells[3]);
    EXPECT_EQ(device.counter, 0xFFFFFFFFu);

    // A successful parse replaces the bench, so a text with nothing but a comment leaves no
    // adapters.
    ASSERT_TRUE(ParseBenchText("; no adapter attached\n", bench, error));
    EXPECT_TRUE(bench.adapters.empty());
}

// Each case holds a bad text and a piece of the German error message it must give. The message
// names the line ("Zeile"), the section, and the key or value at fault.
TEST(BenchFile, RejectsMistakesNamingThePlace) {
    const struct {
        const char* text;
        const char* mentions;
    } cases[] = {
        {"[adapter1]\ntyp=5\n", "Zeile 2: [adapter1] unbekannter Schlüssel \"typ\""},
        {"[adapter1]\ntype=five\n",
         "Zeile 2: [adapter1] type: \"five\" ist keine Zahl von 0 bis 4294967295"},
        {"[adapter1]\nport_id=4294967296\n", "port_id"},
        {"[adapter1]\nport_id=1\neeprom43=0\neeprom44=0\n", "Zeile 3: [adapter1] entweder port_id"},
        {"[adapter1]\neeprom43=0\n", "zusammen"},
        {"[adapter1]\nbusy=maybe\n", "busy"},
        {"[adapter1]\n[adapter3]\n", "Zeile 2: [adapter3] ohne [adapter2]"},
        {"[device1]\n", "Zeile 1: [device1] ohne [adapter1]"},
        {"[adapter1]\n[device1]\nOn=256\n",
         "Zeile 3: [device1] On: \"256\" ist keine Zahl von 0 bis 255"},
        {"[adapter1]\n[device1]\ncell.256=1\n", "cell.256"},
        {"[adapter1]\n[device1]\nkind=sensitivity\nTK=5\n", "Zeile 4"},
        {"[adapter1]\n[device1]\nkind=clever\n", "kind"},
        {"[adapter1]\n[device1]\nstuck_cells=1,x\n", "stuck_cells"},
        {"[adapter1]\n\nbusy yes\n", "Zeile 3: weder Abschnitt noch Schlüssel=Wert: busy yes"},
        {"busy=yes\n[adapter1]\n", "Zeile 1: Schlüssel vor dem ersten Abschnitt"},
        {"[adapter1]\n[ Adapter1 ]\n",
         "Zeile 2: Abschnitt [ Adapter1 ] wiederholt (zuerst in Zeile 1)"},
        {"[adapter1]\nbusy=no\nBUSY=yes\n",
         "Zeile 3: Schlüssel BUSY wiederholt (zuerst in Zeile 2)"},
        {"[adapter1\n", "Zeile 1: Abschnittskopf"},
        {"[adapter1]x\n", "Zeile 1: Abschnittskopf"},
        {"[adapter1]\n=5\n", "Zeile 2"},
        {"[adapter1]\r\ntype=5\r\n\x01\x9c\xff\r\n", "Zeile 3: kein Text"},
        {"[adapter01]\n", "Zeile 1: unbekannter Abschnitt [adapter01]"},
        {"[other]\n", "Zeile 1: unbekannter Abschnitt [other]"},
    };
    // Every case starts from the one-adapter default bench. If the adapter count still reads one
    // afterwards, the failed parse changed nothing.
    for (const auto& c : cases) {
        BenchConfig bench = DefaultBench();
        std::string error;
        EXPECT_FALSE(ParseBenchText(c.text, bench, error)) << c.text;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.text << " -> " << error;
        EXPECT_EQ(bench.adapters.size(), 1u) << "a failed parse leaves the bench alone";
    }
}

TEST(BenchFile, MissingFileIsAClearError) {
    BenchConfig bench;
    std::string error;
    // The error text for a file that cannot be opened must contain its path.
    EXPECT_FALSE(LoadBenchFile("/nonexistent/bench.ini", bench, error));
    EXPECT_NE(error.find("/nonexistent/bench.ini"), std::string::npos) << error;
}

// A folder, a file past one mebibyte, a device and a fifo must each be refused, with the path
// named in the error.
TEST(BenchFile, OnlyRegularFilesOfAtMostOneMebibyteAreRead) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("zaz_bench_files_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string big = (folder / "big.ini").string();
    // The text is 11 header bytes, 1048576 semicolons and a newline, which is 1048588 bytes in
    // all: 12 bytes past the limit.
    std::ofstream(big) << "[adapter1]\n" << std::string(1 << 20, ';') << "\n";
    std::vector<std::string> paths = {folder.string(), big};
#ifdef _WIN32
    paths.push_back("NUL");  // a device
#else
    const std::string fifo = (folder / "fifo").string();
    // Opening a fifo with no writer for reading blocks under POSIX. The reader therefore has to
    // refuse it before it reads.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    paths.push_back("/dev/zero");
    paths.push_back(fifo);
#endif
    for (const std::string& path : paths) {
        BenchConfig bench = DefaultBench();
        std::string error;
        EXPECT_FALSE(LoadBenchFile(path, bench, error)) << path;  // and returns at once
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_EQ(bench.adapters.size(), 1u);
    }
    std::filesystem::remove_all(folder);
}

TEST(BenchFile, AByteOrderMarkAndWindowsLineEndsAreText) {
    BenchConfig bench;
    std::string error;
    // The byte-order mark is dropped, the spaces around '=' are trimmed and the "\r" is removed.
    // The UTF-8 value then comes through unchanged.
    ASSERT_TRUE(ParseBenchText("\xEF\xBB\xBF[adapter1]\r\nserial = Grüße\r\n", bench, error))
        << error;
    EXPECT_EQ(bench.adapters.at(0).serialNumber, "Grüße");
}

}  // namespace
}  // namespace zaz
