// The service commands of zazodur-cli in-process on the simulated bench,
// in virtual time: calibrate, monitor, test-output, version, info and the
// cell commands.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/exit_codes.h"
#include "cli/run_cli.h"
#include "tests/cli/cli_run.h"
#include "tests/common/test_files.h"

namespace zaz::cli {
namespace {

using zaz::test::TempPath;

// A bench with one adapter and a device with these extra keys.
std::string Bench(const std::string& name, const std::string& deviceKeys) {
    // Distinct names keep the benches of different tests and cases in separate files rather than
    // overwriting one another.
    const std::string path = TempPath(name + ".ini");
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the program reads it; `deviceKeys` follows the [device1] header and so lands
    // in that section, e.g. "silent = yes\n" gives "[adapter1]\n[device1]\nsilent = yes\n".
    std::ofstream(path) << "[adapter1]\n[device1]\n" << deviceKeys;
    // Returned as one argument, which callers put before the command so that it is read as a
    // global option.
    return "--simulate=" + path;
}

// Splits at newlines; std::getline yields no empty element for a trailing newline, so "a\nb\n"
// gives {"a", "b"}.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The frames written, in order, from a wire trace.
std::vector<std::string> WrittenFrames(const std::string& tracePath) {
    std::vector<std::string> frames;
    std::ifstream in(tracePath);
    // Trace lines that are not writes, such as reads, pins or opens, are skipped.
    for (std::string line; std::getline(in, line);) {
        const std::size_t at = line.find(" write ");
        // Skips the seven characters of " write " and keeps the bytes, so "0 write f0 ff ef" gives
        // "f0 ff ef".
        if (at != std::string::npos) frames.push_back(line.substr(at + 7));
    }
    return frames;
}

// Matches whole lines only, not parts of lines.
bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(CliCalibrate, FirstCalibrationWritesTheDateAndTesterGiven) {
    // The slow reaction printed below is the 15000 set by the calibration2 key.
    const std::string bench = Bench("never", "cell.240 = 255\ncalibration2 = 15000\n");
    const std::string trace = TempPath("calibrate.trace");
    // --date uses the "=" form and --tester a separate value, so both spellings of an option value
    // are accepted.
    const CliRun run = RunProgram(
        {bench, "--yes", "--trace", trace, "calibrate", "--tester", "AB", "--date=2019-03-09"});
    EXPECT_EQ(run.status, kExitOk) << run.err;
    const auto lines = Lines(run.out);
    EXPECT_TRUE(Contains(lines, "Abgleich Reaktion [langsam] OK: [ 15000 ]"));
    EXPECT_TRUE(Contains(lines, "Prüferkennung geschrieben..."));
    const std::vector<std::string> frames = WrittenFrames(trace);
    const std::vector<std::string> history = {"09 f0 f9", "03 f1 f4", "13 f2 05",
                                              "41 e6 27", "42 e7 29", "00 e8 e8"};
    // Guards the iterator arithmetic below, which would step before begin() with fewer than six
    // frames.
    ASSERT_GE(frames.size(), history.size());
    // The history frames come right before the pins restart the device.
    EXPECT_EQ(std::vector<std::string>(frames.end() - history.size(), frames.end()), history);
}

TEST(CliCalibrate, FailuresAndUsageErrors) {
    struct Case {
        const char* name;
        std::string bench;
        std::vector<std::string> args;
        int status;
    };
    // Kept in a variable because the same bench is run again after the loop to check the output
    // lines.
    const std::string failingFast = Bench("fastfails", "measure_fails0 = yes\n");
    const Case cases[] = {
        {"fast measurement fails", failingFast, {"calibrate"}, kExitDevice},
        {"slow measurement fails",
         Bench("slowfails", "measure_fails2 = yes\n"),
         {"calibrate"},
         kExitDevice},
        {"no such day", "--simulate", {"calibrate", "--date", "2019-02-29"}, kExitUsage},
        {"year before 2000", "--simulate", {"calibrate", "--date", "1999-12-31"}, kExitUsage},
        {"four tester characters", "--simulate", {"calibrate", "--tester", "ABCD"}, kExitUsage},
        {"unknown option", "--simulate", {"calibrate", "--when", "now"}, kExitUsage},
        {"value missing", "--simulate", {"calibrate", "--tester"}, kExitUsage},
    };
    // Every case runs with the same prefix: its bench and --yes, then the case's own arguments;
    // RunProgram adds --lang=de in front.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {c.bench, "--yes"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun run = RunProgram(args);
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        // A usage error must be found before the device is reached, so the "verbunden" of a
        // connect message never appears.
        if (c.status == kExitUsage) {
            EXPECT_EQ(run.out.find("verbunden"), std::string::npos);
        }
    }
    // The failed fast measurement is named, and the previous reaction goes back.
    const CliRun run = RunProgram({failingFast, "--yes", "calibrate"});
    const auto lines = Lines(run.out);
    const auto failed =
        std::find(lines.begin(), lines.end(),
                  "Abgleich Reaktion [schnell] fehlgeschlagen: keine gültige Antwort vom Gerät !");
    // Asserted first, since the lines before and after are dereferenced next.
    ASSERT_NE(failed, lines.end());
    EXPECT_EQ(*std::prev(failed), "Referenz für Reaktion [schnell]...");
    EXPECT_EQ(*std::next(failed), "bisherige Reaktion wieder herstellen...");
}

TEST(CliMonitor, OneLinePerReading) {
    const CliRun run =
        RunProgram({Bench("touch", "touch_every_reads = 2\n"), "monitor", "--count", "4"});
    EXPECT_EQ(run.status, kExitOk) << run.err;
    const auto lines = Lines(run.out);
    // Every reading prints exactly one line between the connect and disconnect lines.
    ASSERT_EQ(lines.size(), 6u);  // connect, 4 readings, disconnect
    // The connect's read is the first of the bench's count: the finger comes
    // with the first reading and goes with the third.
    EXPECT_EQ(lines[1], "Eingänge: - -  LED: rot  Taster: gedrückt  Ausgang: EIN  Pegel: 14200");
    EXPECT_EQ(lines[3], "Eingänge: - -  LED: grün  Taster: frei  Ausgang: AUS  Pegel: 15095");

    // A count of zero, a non-number and a negative number are all usage errors, so only a positive
    // integer is accepted.
    for (const char* count : {"0", "abc", "-1"}) {
        EXPECT_EQ(RunProgram({"--simulate", "monitor", "--count", count}).status, kExitUsage);
    }
    // A device that never answers makes monitor end with the device exit status.
    EXPECT_EQ(RunProgram({Bench("silent", "silent = yes\n"), "monitor", "--count", "2"}).status,
              kExitDevice);
}

// Milliseconds between the starts of consecutive settings reads in a trace.
std::vector<long long> ReadAllGaps(const std::string& tracePath) {
    std::vector<long long> gaps;
    std::ifstream in(tracePath);
    // -1 marks that no read has been seen yet, so the first read gives no gap and n reads give n -
    // 1 gaps.
    long long previous = -1;
    for (std::string line; std::getline(in, line);) {
        // Only the write of the settings-read frame marks the start of a read.
        if (line.find(" write fe ff fd") == std::string::npos) continue;
        // Each trace line starts with its millisecond stamp; std::stoll stops at the following
        // space, so "400 write fe ff fd" gives 400.
        const long long ms = std::stoll(line);
        if (previous >= 0) gaps.push_back(ms - previous);
        previous = ms;
    }
    return gaps;
}

// A reading every 400 ms from start to start, as the window's timer ticks;
// the read itself (about 190 ms) does not add to the period.
TEST(CliMonitor, ReadingsStartEvery400Ms) {
    const std::string trace = TempPath("monitor_period.trace");
    ASSERT_EQ(RunProgram({"--simulate", "--trace", trace, "monitor", "--count", "4"}).status,
              kExitOk);
    const std::vector<long long> gaps = ReadAllGaps(trace);
    // The first gap, from the connect's read to the first reading, is not on the timer and is left
    // unchecked; the loop starts at 1.
    ASSERT_EQ(gaps.size(), 4u);  // the connect's read, then four readings
    for (std::size_t i = 1; i < gaps.size(); ++i) EXPECT_EQ(gaps[i], 400) << i;

    // The output test's timeout thus comes 39 readings, about 15.6 s, after its start.
    const std::string testTrace = TempPath("test_period.trace");
    // The default bench never touches the sensor, so the output test runs until its timeout and
    // ends with the device status.
    ASSERT_EQ(RunProgram({"--simulate", "--trace", testTrace, "test-output"}).status, kExitDevice);
    const std::vector<long long> testGaps = ReadAllGaps(testTrace);
    // 39 gaps are 40 reads, the connect's and 39 readings; 39 × 400 ms gives the 15600 ms of the
    // note above.
    ASSERT_EQ(testGaps.size(), 39u);
    for (std::size_t i = 1; i < testGaps.size(); ++i) EXPECT_EQ(testGaps[i], 400) << i;
}

TEST(CliTestOutput, SwitchingSucceedsAndTimeoutFails) {
    // touch_every_reads = 5 lets the output switch well before the timeout, so the test ends with
    // OK.
    CliRun run = RunProgram({Bench("touch5", "touch_every_reads = 5\n"), "test-output"});
    EXPECT_EQ(run.status, kExitOk);
    auto lines = Lines(run.out);
    EXPECT_TRUE(Contains(lines, "---------OK---------"));

    run = RunProgram({"--simulate", "test-output"});
    EXPECT_EQ(run.status, kExitDevice);
    lines = Lines(run.out);
    // Guards the indexing from the end below; the last line is left unchecked.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], "Timeout...");
    EXPECT_EQ(lines[lines.size() - 2], "Ausgangstest ist beendet");
}

TEST(CliVersionInfo, LinesAndExitStatus) {
    CliRun run = RunProgram({"--simulate", "version"});
    EXPECT_EQ(run.status, kExitOk);
    EXPECT_TRUE(Contains(Lines(run.out), "Manager-Software V5.40 ist kompatibel"));

    // With required_version = 53 the device asks for V5.3x, which the program reports and ends
    // with the device status.
    run = RunProgram({Bench("v53", "required_version = 53\n"), "version"});
    EXPECT_EQ(run.status, kExitDevice);
    EXPECT_TRUE(Contains(Lines(run.out), "Falsche Manager-Software Version, benötige V5.3x !!!"));

    run = RunProgram({"--simulate", "info"});
    EXPECT_EQ(run.status, kExitOk);
    const auto lines = Lines(run.out);
    // The first and last lines, the connect and disconnect messages, are cut off so only the info
    // lines are compared.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end() - 1),
              (std::vector<std::string>{"Erstmalig kalibriert am 14.03.24", "Prüfer: SIM",
                                        "Kalibrierungen: 3", "Update: 1"}));
}

TEST(CliEeprom, ReadAndWriteCells) {
    // The address range may be given in decimal or hex and is inclusive: 240 to 0xF2 (242) reads
    // three cells, each printed in hex and decimal.
    CliRun run = RunProgram({"--simulate", "eeprom-read", "240", "0xF2"});
    EXPECT_EQ(run.status, kExitOk);
    const auto lines = Lines(run.out);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end() - 1),
              (std::vector<std::string>{"Adr:240 -> 0x0E (14)", "Adr:241 -> 0x03 (3)",
                                        "Adr:242 -> 0x18 (24)"}));

    const std::string trace = TempPath("write.trace");
    run = RunProgram({"--simulate", "--yes", "--trace", trace, "eeprom-write", "100", "200"});
    EXPECT_EQ(run.status, kExitOk);
    EXPECT_TRUE(Contains(WrittenFrames(trace), "c8 64 2c"));
    // The cell has its time to store the value before the supply is switched.
    std::ifstream in(trace);
    // Stays -1 until the write frame is found, so pins lines before the write are ignored.
    std::int64_t writtenMs = -1;
    for (std::string line; std::getline(in, line);) {
        if (line.find(" write c8 64 2c") != std::string::npos) writtenMs = std::stoll(line);
        if (writtenMs >= 0 && line.find(" pins ") != std::string::npos) {
            EXPECT_GE(std::stoll(line) - writtenMs, 250) << line;
            // Only the first pins line after the write is checked.
            break;
        }
    }

    // A reversed range, address 256, a non-number, a write to 254, value 256 and a negative
    // address are each refused before any device work.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"eeprom-read", "5", "4"},
                                                 {"eeprom-read", "256"},
                                                 {"eeprom-read", "x"},
                                                 {"eeprom-write", "254", "1"},
                                                 {"eeprom-write", "100", "256"},
                                                 {"eeprom-write", "-1", "0"}}) {
        std::vector<std::string> full = {"--simulate", "--yes"};
        full.insert(full.end(), args.begin(), args.end());
        // Every case has at least two arguments, so args[1] is always valid here.
        EXPECT_EQ(RunProgram(full).status, kExitUsage) << args[0] << ' ' << args[1];
    }
}

}  // namespace
}  // namespace zaz::cli
