// zazodur-cli --json: every command's document parses, holds what the
// simulated bench holds, and is all that standard output carries.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/exit_codes.h"
#include "cli/json_report.h"
#include "tests/cli/cli_run.h"
#include "tests/common/test_files.h"

namespace zaz::cli {
namespace {

using nlohmann::json;
using zaz::test::TempPath;
using zaz::test::WriteTempFile;

// A device that differs from the built-in bench in every value a document
// shows, so that each value is known to come from the device.
constexpr const char* kDevice =
    "[adapter1]\nport_id = 2718281828\n[device1]\n"
    "firmware = 43\ndevice_id = 0x1235\ncounter = 777\n"
    "T = 15001\nTK = 15002\nTemp = 2001\nTon = 14001\nToff = 14501\nstatus = 0x09\n"
    "DynTime = 300\nFlashTime = 70\nLG1 = 11\nReaction = 2\n"
    "reference0 = 15011\nreference1 = 15012\nreference2 = 15013\n"
    "calibration0 = 15021\ncalibration1 = 15022\ncalibration2 = 15023\n"
    "cell.230 = 88\ncell.231 = 89\ncell.232 = 90\n"
    "cell.240 = 9\ncell.241 = 4\ncell.242 = 23\ncell.254 = 5\ncell.255 = 2\n";

// Appends `extra` after kDevice, so its lines fall into the `[device1]` section, and writes the
// result to a temporary INI file named after `name`. Returns the `--simulate=` option for that
// file. Callers give each run its own name so that what one command writes to a simulated device
// never reaches another run's bench.
std::string Bench(const std::string& name, const std::string& extra = "") {
    return "--simulate=" + WriteTempFile(name + ".ini", std::string(kDevice) + extra);
}

// Takes the arguments by value, so putting `--json` first never changes the caller's vector.
CliRun RunJson(std::vector<std::string> args) {
    args.insert(args.begin(), "--json");
    return RunProgram(std::move(args));
}

// Parses without a callback and without exceptions, so output that is not JSON comes back as a
// discarded value. The expectation then reports it together with the raw text instead of throwing
// here.
json Parse(const std::string& text) {
    json document = json::parse(text, nullptr, false);
    EXPECT_FALSE(document.is_discarded()) << text;
    return document;
}

// The lines of monitor and test-output, each parsed.
std::vector<json> ParseLines(const std::string& text) {
    // Each line must be a complete JSON value. A trailing newline adds no extra line, but two
    // newlines in a row would give an empty line, which fails Parse.
    std::vector<json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(Parse(line));
    return lines;
}

// Every expected value comes from kDevice: firmware 43 is shown as "V4.3", and the counter of 777
// reads 778 because the command did one read-all. SCOPED_TRACE tags each failure with `what`, so a
// mismatch names the command that caused it.
void ExpectDevice(const json& d, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(d.at("port_id"), 2718281828u);
    const json& device = d.at("device");
    EXPECT_EQ(device.at("id"), 0x1235);
    EXPECT_EQ(device.at("firmware"), "V4.3");
    EXPECT_EQ(device.at("required_manager"), "V5.4x");
    EXPECT_EQ(device.at("vibration"), true);
    EXPECT_EQ(device.at("kind"), "measuring");
    EXPECT_EQ(device.at("counter"), 778);  // counts the read-alls
    EXPECT_EQ(device.at("status"), 9);
    EXPECT_EQ(device.at("status_bits"), json({"input1", "led_green"}));
    EXPECT_EQ(device.at("levels"),
              json({{"t", 15001}, {"tk", 15002}, {"temp", 2001}, {"ton", 14001}, {"toff", 14501}}));
    EXPECT_EQ(device.at("references"), json({15011, 15012, 15013}));
    EXPECT_EQ(device.at("needs_calibration"), false);
    const json& settings = d.at("settings");
    EXPECT_EQ(settings.size(), 15u);  // DynTime once
    EXPECT_EQ(settings.at("DynTime"), 300);
    EXPECT_EQ(settings.at("FlashTime"), 70);
    EXPECT_EQ(settings.at("LG1"), 11);
    EXPECT_EQ(settings.at("Reaction"), 2);
}

TEST(CliJson, EveryConnectingCommandNamesTheDeviceAndItsSettings) {
    const std::string settingsFile = TempPath("settings.ini");
    // Saves the bench's own settings first, so verify and send get a file that matches the device.
    // ASSERT ends the test here, because every later case needs that file.
    ASSERT_EQ(RunProgram({Bench("device"), "read", "--save", settingsFile}).status, kExitOk);
    const std::vector<std::vector<std::string>> commands = {
        {"connect"},
        {"read"},
        {"verify", settingsFile},
        {"send", settingsFile},
        {"calibrate"},
        {"version"},
        {"info"},
        {"eeprom-read", "240", "242"},
        {"eeprom-write", "200", "7"},
    };
    for (const auto& command : commands) {
        // A bench of its own: the simulated device keeps what a command wrote.
        std::vector<std::string> args{Bench("device_" + command[0]), "--yes"};
        // The command's words follow the bench option and `--yes`, so commands that write to the
        // device are confirmed without a question.
        args.insert(args.end(), command.begin(), command.end());
        const CliRun run = RunJson(args);
        EXPECT_EQ(run.status, kExitOk) << command[0] << run.err;
        // The whole of standard output must parse as one document, so any extra line printed there
        // fails the test.
        const json d = Parse(run.out);
        EXPECT_EQ(d.at("command"), command[0]);
        ExpectDevice(d, command[0]);
        EXPECT_EQ(d.at("outcome"), "ok");
        EXPECT_EQ(d.at("exit_status"), 0);
        // The document alone goes to standard output, while the log must still appear on standard
        // error.
        EXPECT_NE(run.err, "") << "the log goes to standard error";
    }
}

TEST(CliJson, EachCommandHoldsItsOwnFindings) {
    // The device's settings file with FlashTime 100 and Reaction 7, which
    // the editor rules send as 2.
    const std::string settingsFile = TempPath("changed.ini");
    // This read uses a bench of its own, so the saved file holds kDevice's settings before any
    // other command has changed them.
    ASSERT_EQ(RunProgram({Bench("findings_read"), "read", "--save", settingsFile}).status, kExitOk);
    std::ifstream in(settingsFile);
    std::string text;
    // Only the two matching lines change, and every other `key=value` line is copied unchanged.
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("FlashTime=")) line = "FlashTime=100";
        if (line.starts_with("Reaction=")) line = "Reaction=7";
        text += line + '\n';
    }
    // The stream is closed before WriteTempFile replaces the file under the same name that
    // settingsFile points to. Verify and send below read that new text.
    in.close();
    WriteTempFile("changed.ini", text);
    int benches = 0;
    // Each call numbers a new bench file (findings1, findings2, ...), so what calibrate or send
    // writes never reaches the next command.
    const auto bench = [&] { return Bench("findings" + std::to_string(++benches)); };

    const json info = Parse(RunJson({bench(), "info"}).out);
    EXPECT_EQ(info.at("history"), json::parse(R"({"calibrated": true, "date_unread": false,
        "first_calibrated": "2023-04-09", "tester": "XYZ", "calibrations": 5, "updates": 2,
        "failed_reads": 0})"));

    const json version = Parse(RunJson({bench(), "version"}).out);
    EXPECT_EQ(version.at("version").at("outcome"), "compatible");
    EXPECT_EQ(version.at("version").at("id"), 0x1235);

    // The range is inclusive: 230 to 232 gives three cells, holding kDevice's values 88, 89 and
    // 90.
    const json cells = Parse(RunJson({bench(), "eeprom-read", "230", "232"}).out);
    EXPECT_EQ(cells.at("cells"), json::parse(R"([{"address": 230, "value": 88},
        {"address": 231, "value": 89}, {"address": 232, "value": 90}])"));
    EXPECT_EQ(cells.at("unanswered"), json::array());

    // The expected references are kDevice's calibration0 to calibration2 (15021 to 15023).
    const json calibration = Parse(RunJson({bench(), "--yes", "calibrate"}).out);
    EXPECT_EQ(calibration.at("calibration"), json::parse(R"({"end": "date-kept",
        "references": [15021, 15022, 15023], "reaction": 2})"));

    // Verify fails with kExitDevice because FlashTime differs (70 on the device, 100 in the file).
    // Reaction 7 is not listed, because it is compared as the 2 it would be sent as, and the
    // device already holds 2.
    const CliRun verifyRun = RunJson({bench(), "verify", settingsFile});
    EXPECT_EQ(verifyRun.status, kExitDevice);
    const json verify = Parse(verifyRun.out);
    EXPECT_EQ(verify.at("differences"), json::parse(R"([
        {"key": "FlashTime", "device": 70, "file": 100}])"));  // Reaction 7 is sent as 2
    EXPECT_EQ(verify.at("outcome"), "device-failure");
    EXPECT_EQ(verify.at("exit_status"), kExitDevice);
    EXPECT_EQ(verify.at("kept"), json::array());

    // Send reports Reaction as adjusted from 7 to 2, and FlashTime goes out as 100.
    const json send = Parse(RunJson({bench(), "--yes", "send", settingsFile}).out);
    EXPECT_EQ(send.at("adjusted"), json::parse(R"([{"key": "Reaction", "file": 7, "sent": 2}])"));
    EXPECT_EQ(send.at("sent").at("FlashTime"), 100);
    EXPECT_EQ(send.at("not_held"), json::array());
    EXPECT_EQ(send.at("kept"), json::array());

    // A file with two keys: the device keeps the others, and On, kept at
    // the device's 120, is adjusted below the file's Off.
    const std::string partFile = WriteTempFile("part.ini", "[settings]\nOff=100\nLG1=12\n");
    // Lists the 13 settings missing from partFile. Together with Off and LG1 they make the 15 that
    // ExpectDevice counts.
    const json keptKeys = json::parse(R"(["Output", "DynTime", "LED1Logic", "LED2Logic",
        "LED3Logic", "On", "Vibration", "LED1Bright", "LED2Bright", "LED3Bright", "FlashTime",
        "LG2", "Reaction"])");
    // The file's two keys are compared with the device's values: Off 140 against 100, and LG1 11
    // against 12.
    const json partVerify = Parse(RunJson({bench(), "verify", partFile}).out);
    EXPECT_EQ(partVerify.at("differences"), json::parse(R"([
        {"key": "Off", "device": 140, "file": 100}, {"key": "LG1", "device": 11, "file": 12}])"));
    EXPECT_EQ(partVerify.at("kept"), keptKeys);
    const json partSend = Parse(RunJson({bench(), "--yes", "send", partFile}).out);
    EXPECT_EQ(partSend.at("kept"), keptKeys);
    // On keeps the device's 120, which is not below the file's Off of 100, so it goes out as 98.
    EXPECT_EQ(partSend.at("adjusted"), json::parse(R"([{"key": "On", "file": 120, "sent": 98}])"));
    // The expected sent set is the device's settings with only the three changed keys replaced.
    json sent = partSend.at("settings");
    sent["On"] = 98;
    sent["Off"] = 100;
    sent["LG1"] = 12;
    EXPECT_EQ(partSend.at("sent"), sent);

    const json list = Parse(RunJson({bench(), "list"}).out);
    // The list shows the single adapter, with kDevice's port_id.
    EXPECT_EQ(list.at("port_ids"), json({2718281828u}));
    EXPECT_EQ(list.at("more_adapters_attached"), false);
}

TEST(CliJson, ACellThatKeepsItsValueIsNamedAfterSend) {
    // The bench for the send has `stuck_cells = 12`. The settings file comes from a separate,
    // normal bench.
    const std::string bench = Bench("stuck", "stuck_cells = 12\n");
    const std::string settingsFile = TempPath("flash100.ini");
    ASSERT_EQ(RunProgram({Bench("stuck_read"), "read", "--save", settingsFile}).status, kExitOk);
    std::ifstream in(settingsFile);
    std::string text;
    for (std::string line; std::getline(in, line);)
        text += (line.starts_with("FlashTime=") ? "FlashTime=100" : line) + '\n';
    in.close();
    WriteTempFile("flash100.ini", text);
    const CliRun run = RunJson({bench, "--yes", "send", settingsFile});
    EXPECT_EQ(run.status, kExitDevice);
    const json d = Parse(run.out);
    EXPECT_EQ(d.at("not_held"), json::parse(R"([{"cell": 12, "key": "FlashTime"}])"));
    EXPECT_EQ(d.at("outcome"), "device-failure");
}

// An adapter lost in the middle of the cell writes: the document names no
// settings as sent, only how many cells were written before it went.
TEST(CliJson, WritesStoppedPartWayNameNoSettingsAsSent) {
    const std::string settingsFile = TempPath("partway.ini");
    ASSERT_EQ(RunProgram({Bench("partway_read"), "read", "--save", settingsFile}).status, kExitOk);
    // The device section is empty and the adapter goes away after 50 calls, during the cell writes
    // of the send.
    const std::string bench =
        WriteTempFile("partway.ini.bench", "[adapter1]\nvanish_after_calls = 50\n[device1]\n");
    const CliRun run = RunJson({"--simulate=" + bench, "--yes", "send", settingsFile});
    // Losing the adapter ends the run with kExitNoAdapter, not kExitDevice. `sent` is null, and
    // only the count of cells written before the loss is reported.
    EXPECT_EQ(run.status, kExitNoAdapter);
    const json d = Parse(run.out);
    EXPECT_TRUE(d.at("sent").is_null());
    EXPECT_EQ(d.at("cells_written"), 9);
}

TEST(CliJson, HexAndFlashShowTheImage) {
    // 32 bytes at 0x0040 and 4 in the top area: two blocks up to 0x005F.
    const std::string hex = WriteTempFile(
        "image.hex",
        ":20004000000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1FB0\n"
        ":043A0000DEADBEEF8A\n"
        ":00000001FF\n");
    const json expectedAreas = json::parse(R"({
        "application": {"start": 0, "end": 14847, "written": true,
                        "low_written": 64, "high_written": 95},
        "top": {"start": 14848, "end": 16383, "written": true,
                "low_written": 14848, "high_written": 14851}})");
    // A bare `--simulate` with no file uses the built-in bench. The hex command only reads the
    // file.
    const CliRun hexRun = RunJson({"--simulate", "hex", hex});
    ASSERT_EQ(hexRun.status, kExitOk) << hexRun.err;
    const json hexDoc = Parse(hexRun.out);
    EXPECT_EQ(hexDoc.at("file"), hex);
    EXPECT_EQ(hexDoc.at("areas"), expectedAreas);
    EXPECT_EQ(hexDoc.at("blocks"), 2);

    const CliRun flashRun = RunJson({Bench("flash"), "--yes", "flash", hex});
    EXPECT_EQ(flashRun.status, kExitOk) << flashRun.err;
    const json flash = Parse(flashRun.out);
    // Flash must report the same areas and block count as hex, because both come from the same
    // file.
    EXPECT_EQ(flash.at("areas"), expectedAreas);
    EXPECT_EQ(flash.at("blocks"), 2);
    EXPECT_EQ(flash.at("transfer"), "programmed");
    ExpectDevice(flash, "flash");

    // One faulty answer on block 1 still ends in a programmed image, reported as
    // "programmed-after-resends", yet the run exits with kExitDevice.
    const CliRun faulty =
        RunJson({Bench("faulty", "boot_faulty_block = 1\nboot_faulty_answers = 1\n"), "--yes",
                 "flash", hex});
    EXPECT_EQ(faulty.status, kExitDevice);
    EXPECT_EQ(Parse(faulty.out).at("transfer"), "programmed-after-resends");
}

TEST(CliJson, MonitorAndTestOutputPrintOneObjectPerReading) {
    const CliRun monitor = RunJson({Bench("monitor"), "monitor", "--count", "3"});
    EXPECT_EQ(monitor.status, kExitOk) << monitor.err;
    const std::vector<json> lines = ParseLines(monitor.out);
    // Three readings and one closing document make four lines.
    ASSERT_EQ(lines.size(), 4u) << monitor.out;
    for (int i = 0; i < 3; ++i) {
        json expected = json::parse(R"({"reading": 0, "inputs": [true, false],
            "leds": {"red": false, "green": true, "blue": false}, "button": false,
            "output": false, "level": 15002, "ton": 14001, "toff": 14501})");
        expected["reading"] = i + 1;
        EXPECT_EQ(lines[i], expected);
    }
    EXPECT_EQ(lines[3].at("command"), "monitor");
    EXPECT_EQ(lines[3].at("readings"), 3);
    EXPECT_EQ(lines[3].at("exit_status"), 0);
    ExpectDevice(lines[3], "monitor");

    // The button is touched at the third read-all: the connect's, then two ticks.
    const CliRun test = RunJson({Bench("touch", "touch_every_reads = 3\n"), "test-output"});
    EXPECT_EQ(test.status, kExitOk) << test.err;
    const std::vector<json> ticks = ParseLines(test.out);
    // At least one tick and the closing document are needed, so `ticks.size() - 2` always points
    // to the last tick.
    ASSERT_GE(ticks.size(), 2u) << test.out;
    const json& last = ticks[ticks.size() - 2];
    EXPECT_EQ(last.at("test"), "switched");
    EXPECT_EQ(last.at("output"), true);
    EXPECT_EQ(ticks.front().at("test"), "waiting");
    // The closing document counts only the tick lines, which is every line but itself.
    EXPECT_EQ(ticks.back().at("readings"), static_cast<int>(ticks.size()) - 1);
    EXPECT_EQ(ticks.back().at("outcome"), "ok");
}

TEST(CliJson, FailuresStillGiveADocumentAndNoDiagnosticOnStandardOutput) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* outcome;
    };
    const std::string silent = Bench("silent", "silent = yes\n");
    // A busy adapter gives no usable adapter at all, so both list and info end with
    // kExitNoAdapter.
    const std::string noAdapter =
        "--simulate=" + WriteTempFile("none.ini", "[adapter1]\nbusy = yes\n");
    // The cases cover a silent device, a busy adapter, hex files that cannot be opened, a zero
    // count, a misspelt command, a misspelt option and a non-numeric port. Each must still print a
    // document whose outcome and exit_status match the exit code.
    const Case cases[] = {
        {{silent, "connect"}, kExitDevice, "device-failure"},
        {{silent, "read"}, kExitDevice, "device-failure"},
        {{noAdapter, "list"}, kExitNoAdapter, "no-adapter"},
        {{noAdapter, "info"}, kExitNoAdapter, "no-adapter"},
        {{"--simulate", "hex", TempPath("missing.hex")}, kExitFile, "file-error"},
        {{"--simulate", "hex", TempPath("\xff\xfe.hex")}, kExitFile, "file-error"},
        {{"--simulate", "monitor", "--count", "0"}, kExitUsage, "usage-error"},
        {{"--simulate", "reed"}, kExitUsage, "usage-error"},
        {{"--simulat", "list"}, kExitUsage, "usage-error"},
        {{"--port", "x", "list"}, kExitUsage, "usage-error"},
    };
    for (const Case& c : cases) {
        const CliRun run = RunJson(c.args);
        SCOPED_TRACE(c.args.back());
        EXPECT_EQ(run.status, c.status) << run.err;
        const json d = Parse(run.out);
        EXPECT_EQ(d.at("outcome"), c.outcome);
        EXPECT_EQ(d.at("exit_status"), c.status);
        // The diagnostic must appear on standard error, so it never mixes into the document on
        // standard output.
        EXPECT_NE(run.err, "");
    }
    // --json after the option the parser stopped at still counts.
    const CliRun late = RunProgram({"--simulat", "--json", "list"});
    EXPECT_EQ(late.status, kExitUsage);
    EXPECT_EQ(Parse(late.out).at("outcome"), "usage-error");
}

// A run stopped by a signal exits 128 + N and says so by name.
TEST(CliJson, StoppedRunsSayStopped) {
    // 130, 143 and 129 are 128 plus SIGINT, SIGTERM and SIGHUP. The report is printed directly,
    // without starting the program, and each status must read as "stopped".
    for (const int status : {130, 143, 129}) {
        std::ostringstream out;
        JsonReport(out, "monitor").print(status);
        const json d = Parse(out.str());
        EXPECT_EQ(d.at("outcome"), "stopped") << status;
        EXPECT_EQ(d.at("exit_status"), status);
    }
}

}  // namespace
}  // namespace zaz::cli
