// zazodur-cli provision on one simulated bench of eight adapters: each
// adapter's outcome, its summary row, its station-log record, and the
// bench's cells afterwards, which show that no adapter's fault touched
// another one's device.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>
#include <sstream>
#include <string>
#include <vector>

#include "backends/sim/bench_config.h"
#include "cli/exit_codes.h"
#include "tests/cli/cli_run.h"
#include "tests/cli/program_process.h"
#include "tests/common/test_files.h"

namespace zaz::cli {
namespace {

using nlohmann::json;
using zaz::test::ReadWholeFile;
using zaz::test::TempPath;
using zaz::test::WriteTempFile;

// 16 blocks of 64 bytes in records of 32.
std::string ShortImage() {
    std::string text;
    char pair[3];
    for (int at = 0; at < 1024; at += 32) {
        std::vector<int> record = {32, at >> 8, at & 0xFF, 0};
        for (int k = 0; k < 32; ++k) record.push_back(((at + k) * 31 + ((at + k) >> 8)) & 0xFF);
        int sum = 0;
        for (int b : record) sum += b;
        record.push_back((0x100 - sum % 256) % 256);
        text += ':';
        for (int b : record) {
            std::snprintf(pair, sizeof pair, "%02X", b);
            text += pair;
        }
        text += "\n";
    }
    return text + ":00000001FF\n";
}

// The default device's settings with On (cell 6) = 100 instead of 120.
constexpr const char* kSettings =
    "[Settings]\nOutput=0\nDynTime=150\nLED1Logic=4\nLED2Logic=8\nLED3Logic=1\nOn=100\n"
    "Off=140\nVibration=1\nLED1Bright=1\nLED2Bright=1\nLED3Bright=1\nFlashTime=50\nLG1=15\n"
    "LG2=12\nReaction=1\n";

constexpr const char* kBench = R"([adapter1]
port_id = 1001
[device1]
firmware_after_update = 43
[adapter2]
port_id = 1002
[device2]
silent = yes
[adapter3]
port_id = 1003
[device3]
kind = sensitivity
firmware_after_update = 43
[adapter4]
port_id = 1004
[device4]
boot_faulty_block = 3
boot_faulty_answers = 9
[adapter5]
port_id = 1005
[device5]
stuck_cells = 6
firmware_after_update = 43
[adapter6]
port_id = 1006
vanish_after_calls = 100
[device6]
[adapter7]
port_id = 1007
[device7]
firmware = 43
)";

struct Row {
    std::uint32_t port;
    const char* outcome;         // the device document's and the record's
    const char* failedStep;      // the step that failed, "" when none
    const char* firmwareAfter;   // null: the device was not identified
    int onCellAfter;             // the bench's cell 6 afterwards (-1: not kept in the file)
    const char* summaryOutcome;  // the summary row's outcome column
};

const Row kRows[] = {
    {1001, "ok", "", "V4.3", 100, "in Ordnung"},                  // good
    {1002, "failed", "connect", nullptr, -1, "fehlgeschlagen"},   // silent
    {1003, "failed", "calibrate", "V4.3", 31, "fehlgeschlagen"},  // sensitivity: On as 31
    {1004, "failed", "update", "V4.2", -1, "fehlgeschlagen"},     // bootloader refuses a block
    {1005, "failed", "send", "V4.3", -1, "fehlgeschlagen"},       // stuck cell: read-back fails
    {1006, "failed", "update", "V4.2", -1, "fehlgeschlagen"},     // vanishes in the update
    {1007, "ok", "", "V4.3", 100, "in Ordnung"},                  // already at V4.3
    {1008, "not-found", "", nullptr, -1, "nicht gefunden"},       // not attached
};

// The log's records of one kind ("ended" or "started") in the order of
// their port-IDs: each adapter's end record is appended when that adapter
// is done, its start record before its first action.
std::vector<json> Records(const std::string& log, const std::string& event = "ended") {
    std::vector<json> records;
    std::istringstream lines(ReadWholeFile(log));
    for (std::string line; std::getline(lines, line);) {
        json record = json::parse(line);
        if (record["event"] == event) records.push_back(std::move(record));
    }
    std::stable_sort(records.begin(), records.end(), [](const json& a, const json& b) {
        return a["port_id"].get<std::uint32_t>() < b["port_id"].get<std::uint32_t>();
    });
    return records;
}

std::string FailedStep(const json& steps) {
    for (const json& step : steps) {
        if (step["outcome"] != "ok" && step["outcome"] != "skipped") return step["step"];
    }
    return "";
}

TEST(CliProvision, EightAdaptersOnOneBench) {
    const std::string bench = WriteTempFile("eight.ini", kBench);
    const std::string image = WriteTempFile("short.hex", ShortImage());
    const std::string settings = WriteTempFile("settings.ini", kSettings);
    const std::string log = TempPath("station.jsonl");
    const CliRun run = RunProgram({"--simulate=" + bench,
                                   "--yes",
                                   "--json",
                                   "provision",
                                   "--firmware",
                                   image,
                                   "--firmware-version",
                                   "V4.3",
                                   "--settings",
                                   settings,
                                   "--calibrate",
                                   "--tester",
                                   "ABC",
                                   "--ports",
                                   "1001,1002,1003,1004,1005,1006,1007,1008",
                                   "--log",
                                   log,
                                   "--station",
                                   "Linie 3 \"Süd\"",
                                   "--operator",
                                   "anna"});
    ASSERT_EQ(run.status, kExitDevice) << run.err;
    const json document = json::parse(run.out);
    ASSERT_EQ(document["devices"].size(), std::size(kRows));
    EXPECT_EQ(document["summary"]["succeeded"], 2);
    EXPECT_EQ(document["summary"]["log"], log);

    const std::vector<json> records = Records(log);
    ASSERT_EQ(records.size(), std::size(kRows));
    // Each adapter that had a child started its run in the log first, under
    // the run ID of its end record; one batch ID for the whole invocation.
    const std::vector<json> starts = Records(log, "started");
    ASSERT_EQ(starts.size(), std::size(kRows) - 1);  // not the one not attached
    std::set<std::string> runIds;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        EXPECT_EQ(starts[i]["run_id"], records[i]["run_id"]);
        EXPECT_EQ(starts[i]["started"], records[i]["started"]);
        EXPECT_EQ(starts[i]["batch_id"], records[0]["batch_id"]);
        EXPECT_EQ(starts[i]["firmware_sha256"], records[0]["firmware_sha256"]);
        EXPECT_EQ(starts[i]["settings_sha256"].get<std::string>().size(), 64u);
    }
    for (const json& record : records) runIds.insert(record["run_id"].get<std::string>());
    EXPECT_EQ(runIds.size(), records.size());
    EXPECT_EQ(records[0]["run_id"].get<std::string>().size(), 36u);
    EXPECT_EQ(records[7]["station"], "Linie 3 \"Süd\"");
    EXPECT_EQ(starts[0]["operator"], "anna");

    BenchConfig after;
    std::string error;
    ASSERT_TRUE(LoadBenchFile(bench, after, error)) << error;
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        const Row& row = kRows[i];
        SCOPED_TRACE(row.port);
        const json& device = document["devices"][i];
        const json& record = records[i];
        EXPECT_EQ(device["port_id"], row.port);
        EXPECT_EQ(device["outcome"], row.outcome);
        EXPECT_EQ(record["outcome"], row.outcome);
        EXPECT_EQ(record["port_id"], row.port);
        EXPECT_EQ(FailedStep(record["steps"]), row.failedStep);
        if (row.firmwareAfter) {
            EXPECT_EQ(record["firmware_after"], row.firmwareAfter);
            EXPECT_EQ(record["device_id"], 4661);
        } else {
            EXPECT_TRUE(record["firmware_after"].is_null());
        }
        EXPECT_EQ(record["firmware_sha256"].get<std::string>().size(), 64u);
        EXPECT_EQ(record["program_version"], "5.40");
        // The summary table names the adapter with its outcome.
        EXPECT_NE(run.err.find(std::to_string(row.port)), std::string::npos);
        if (i < 7) {
            const auto& cells = after.adapters[i].device->cells;
            EXPECT_EQ(cells[6], row.onCellAfter < 0 ? 120 : row.onCellAfter);
        }
    }
    EXPECT_EQ(records[0]["references_after"], json({15050, 15140, 15260}));
    EXPECT_EQ(records[0]["confirmed_blocks"], 16);  // all of them
    EXPECT_EQ(records[3]["confirmed_blocks"], 3);   // up to the refused block
    EXPECT_TRUE(records[6]["confirmed_blocks"].is_null());
    EXPECT_EQ(records[6]["steps"][2]["step"], "update");
    EXPECT_EQ(records[6]["steps"][2]["outcome"], "skipped");
    EXPECT_EQ(records[3]["state"], "bootloader");
    EXPECT_EQ(records[1]["state"], "operating");  // the silent one, restarted
    EXPECT_EQ(records[7]["state"], "untouched");  // not attached
    EXPECT_NE(run.err.find("1002: NICHT verbunden(1) !"), std::string::npos);
}

TEST(CliProvision, RefusesBeforeTouchingAnyDevice) {
    const std::string bench = WriteTempFile("one.ini", "[adapter1]\n[device1]\n");
    const std::string log = TempPath("refused.jsonl");
    const std::string folder = zaz::test::OwnTemporaryFolder().string();
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{"provision", "--log", log},
         kExitUsage,
         "provision braucht --firmware, --settings oder --calibrate."},
        {{"--port", "1", "provision", "--calibrate", "--log", log},
         kExitUsage,
         "--ports statt --port"},
        {{"provision", "--calibrate", "--jobs", "51", "--log", log},
         kExitUsage,
         "Ungültige Zahl für --jobs"},
        {{"provision", "--settings", TempPath("none.ini"), "--log", log}, kExitFile, "none.ini"},
        {{"--yes", "provision", "--calibrate", "--expect", "2", "--log", log},
         kExitNoAdapter,
         "erwartet: 2"},
        {{"--yes", "provision", "--calibrate", "--log", folder}, kExitFile, "Das Protokoll"},
        {{"provision", "--calibrate", "--log", log}, kExitUsage, "Keine Rückfrage möglich"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--simulate=" + bench};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun run = RunProgram(args);
        EXPECT_EQ(run.status, c.status) << c.message << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // No device was touched, so no record was kept.
    EXPECT_EQ(ReadWholeFile(log), "");
}

// With every adapter asked for, one held by another program is named as
// skipped instead of only missing from the summary; the others run.
TEST(CliProvision, AnAdapterInUseIsNamedAsSkipped) {
    const std::string bench =
        WriteTempFile("inuse.ini", "[adapter1]\nbusy = yes\n[device1]\n[adapter2]\n[device2]\n");
    const CliRun run = RunProgram({"--simulate=" + bench, "--yes", "provision", "--calibrate",
                                   "--log", TempPath("inuse.jsonl")});
    EXPECT_EQ(run.status, kExitOk) << run.err;
    EXPECT_EQ(CountLines(run.err,
                         "Übersprungen: Adapter SIM92653 ist belegt oder seine port-ID lässt sich "
                         "nicht lesen."),
              1)
        << run.err;
    EXPECT_NE(run.out.find("1 Adapter in"), std::string::npos) << run.out;
}

// Two stations at once on one station log: every record of both arrives
// whole, one a line.
TEST(CliProvision, TwoStationsOnOneLogLoseNoRecord) {
    std::string adapters;
    for (int i = 1; i <= 4; ++i) {
        adapters += "[adapter" + std::to_string(i) + "]\n[device" + std::to_string(i) + "]\n";
    }
    const std::string log = TempPath("shared.jsonl");
    std::remove(log.c_str());
    std::vector<ProgramProcess> stations;
    for (const char* name : {"station-a.ini", "station-b.ini"}) {
        stations.emplace_back(
            std::vector<std::string>{"--simulate=" + WriteTempFile(name, adapters), "--yes",
                                     "provision", "--calibrate", "--log", log},
            ProgramOutput::kFile);
    }
    for (ProgramProcess& station : stations) EXPECT_EQ(station.wait(), kExitOk);
    const std::vector<json> records = Records(log);
    ASSERT_EQ(records.size(), 8u);
    for (const json& record : records) EXPECT_EQ(record["outcome"], "ok");
}

// A file the run writes (the station log, each adapter's trace) must be no
// file it reads or writes otherwise: each clash is refused before any device
// is touched, and the file it would have overwritten keeps its bytes.
TEST(CliProvision, NoFileOfTheRunIsOverwrittenByAnother) {
    const std::string bench =
        WriteTempFile("clash-bench.ini", "[adapter1]\nport_id = 1001\n[device1]\n");
    const std::string settings = WriteTempFile("clash-s.1001.ini", kSettings);
    const std::string image = WriteTempFile("clash-fw.1001.hex", ShortImage());
    const std::string log = WriteTempFile("clash-t.1001.txt", "{\"kept\":1}\n");
    const std::string defaultLog = WriteTempFile("clash-default.jsonl", "{\"kept\":2}\n");
    const struct {
        std::vector<std::string> args;
        std::string kept;  // the file that must keep its bytes
    } cases[] = {
        {{"--trace", TempPath("clash-t.txt"), "provision", "--calibrate", "--log", log}, log},
        {{"--trace", TempPath("clash-s.ini"), "provision", "--settings", settings, "--log",
          TempPath("clash.jsonl")},
         settings},
        {{"--trace", TempPath("clash-fw.hex"), "provision", "--firmware", image, "--log",
          TempPath("clash.jsonl")},
         image},
        {{"provision", "--calibrate", "--log", bench}, bench},
        {{"provision", "--settings", settings, "--log", settings}, settings},
        {{"provision", "--firmware", image, "--log", image}, image},
        {{"--trace", log, "provision", "--calibrate", "--log", log}, log},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kept);
        const std::string before = ReadWholeFile(c.kept);
        std::vector<std::string> args = {"--simulate=" + bench, "--yes"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun run = RunProgram(args);
        EXPECT_EQ(run.status, kExitFile) << run.err;
        EXPECT_NE(run.err.find("zugleich die Datei"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("1001: adapter"), std::string::npos) << run.err;
        EXPECT_EQ(ReadWholeFile(c.kept), before);
    }
}

// A named adapter that is not attached always gets its record; the run ends
// with 4 when none of those named is usable, else as its adapters end.
TEST(CliProvision, ANamedAdapterThatIsMissingIsRecorded) {
    const std::string bench =
        WriteTempFile("missing.ini", "[adapter1]\nport_id = 8001\n[device1]\n");
    const struct {
        const char* ports;
        int status;
        std::size_t records;
    } cases[] = {{"9999", kExitNoAdapter, 1}, {"8001,9999", kExitDevice, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ports);
        const std::string log = TempPath("missing.jsonl");
        std::remove(log.c_str());
        const CliRun run = RunProgram({"--simulate=" + bench, "--yes", "provision", "--calibrate",
                                       "--ports", c.ports, "--log", log});
        EXPECT_EQ(run.status, c.status) << run.err;
        const std::vector<json> records = Records(log);
        ASSERT_EQ(records.size(), c.records);
        EXPECT_EQ(records.back()["port_id"], 9999);
        EXPECT_EQ(records.back()["outcome"], "not-found");
        EXPECT_EQ(records.back()["state"], "untouched");
    }
}

// Past the search's 50 adapters the run names the limit: the 51st and later
// are neither "in use" nor silently missing, and --expect says its range.
TEST(CliProvision, MoreThanFiftyAdaptersNameTheLimit) {
    std::string adapters;
    for (int i = 1; i <= 53; ++i) {
        adapters += "[adapter" + std::to_string(i) + "]\nport_id = " + std::to_string(8000 + i) +
                    "\n[device" + std::to_string(i) + "]\n";
    }
    const std::string bench = WriteTempFile("fifty.ini", adapters);
    const std::string log = TempPath("fifty.jsonl");
    const CliRun named = RunProgram({"--simulate=" + bench, "--yes", "provision", "--calibrate",
                                     "--ports", "8053", "--log", log});
    EXPECT_EQ(named.status, kExitNoAdapter) << named.err;
    EXPECT_NE(named.err.find("Mehr als 50 nutzbare Adapter"), std::string::npos) << named.err;
    EXPECT_EQ(named.err.find("Übersprungen"), std::string::npos) << named.err;
    EXPECT_EQ(Records(log).back()["outcome"], "not-found");

    const CliRun expect = RunProgram({"--simulate=" + bench, "--yes", "provision", "--calibrate",
                                      "--expect", "53", "--log", log});
    EXPECT_EQ(expect.status, kExitUsage);
    EXPECT_NE(expect.err.find("höchstens 50"), std::string::npos) << expect.err;
}

// A bootloader that never answers the handshake got no block: the record
// says the firmware is unchanged, and the closing restart brings the device
// back into its operating mode.
TEST(CliProvision, AnUpdateThatNeverStartedLeavesTheFirmwareUnchanged) {
    const std::string bench =
        WriteTempFile("nohandshake.ini",
                      "[adapter1]\nport_id = 1001\n[device1]\nboot_no_handshake_answer = yes\n");
    const std::string image = WriteTempFile("nohandshake.hex", ShortImage());
    const std::string log = TempPath("nohandshake.jsonl");
    std::remove(log.c_str());
    const CliRun run = RunProgram(
        {"--simulate=" + bench, "--yes", "provision", "--firmware", image, "--log", log});
    EXPECT_EQ(run.status, kExitDevice) << run.err;
    EXPECT_EQ(run.err.find("möglicherweise unvollständig"), std::string::npos) << run.err;
    const std::vector<json> records = Records(log);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["firmware_state"], "unchanged");
    EXPECT_EQ(FailedStep(records[0]["steps"]), "update");
    EXPECT_EQ(records[0]["steps"].back()["step"], "restart");
    EXPECT_EQ(records[0]["steps"].back()["outcome"], "ok");
    EXPECT_EQ(records[0]["state"], "operating");
}

// A tester mark that reads like an option reaches the device as it is.
TEST(CliProvision, AValueThatLooksLikeAnOptionIsOnlyAValue) {
    // Never calibrated, so the calibration writes the tester mark.
    const std::string bench =
        WriteTempFile("dash.ini",
                      "[adapter1]\nport_id = 1001\n[device1]\ncell.240 = 255\ncell.241 = 255\n"
                      "cell.242 = 255\n");
    const std::string log = TempPath("dash.jsonl");
    std::remove(log.c_str());
    const CliRun run = RunProgram(
        {"--simulate=" + bench, "--yes", "provision", "--calibrate", "--tester=-h", "--log", log});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    const std::vector<json> records = Records(log);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["outcome"], "ok");
    EXPECT_EQ(records[0]["tester"].get<std::string>().substr(0, 2), "-h");
}

#ifndef _WIN32
// How many blocks the trace shows sent to the bootloader: the writes after
// its handshake byte.
constexpr const char* kStillUpdating =
    "Gerät ist noch im Updatemodus! Verlassen durch Ausschalten!";

int BlocksSent(const std::string& trace) {
    std::istringstream lines(ReadWholeFile(trace));
    int writes = -1;
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" write b3") != std::string::npos) writes = 0;
        if (writes >= 0 && line.find(" write ") != std::string::npos) ++writes;
    }
    return std::max(writes - 1, 0);
}

// Waits (at most a minute) until the program's output file holds each of
// `parts`.
void WaitForOutput(const std::string& file, const std::vector<std::string>& parts) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const auto all = [&] {
        const std::string text = ReadWholeFile(file);
        return std::all_of(parts.begin(), parts.end(),
                           [&](const std::string& p) { return text.find(p) != std::string::npos; });
    };
    while (std::chrono::steady_clock::now() < deadline && !all()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// SIGTERM to the parent while two adapters are in mid-update and a third
// waits for its turn: the parent passes it on once, each update stops between
// two blocks and leaves its device in the bootloader, the third adapter is
// never started, and the summary and every log record say so.
TEST(CliProvision, AStopDuringTheUpdatesSaysWhereEachDeviceWasLeft) {
    const std::string bench = WriteTempFile("stop.ini",
                                            "[adapter1]\nport_id = 1001\n[device1]\n"
                                            "[adapter2]\nport_id = 1002\n[device2]\n"
                                            "[adapter3]\nport_id = 1003\n[device3]\n");
    const std::string image = WriteTempFile("stop.hex", ShortImage());
    const std::string log = TempPath("stop.jsonl");
    const std::string trace = TempPath("stop-trace.txt");
    const std::string out = TempPath("stop-out.txt");
    std::remove(log.c_str());
    ProgramProcess run({"--simulate=" + bench, "--realtime", "--yes", "--trace", trace, "provision",
                        "--jobs", "2", "--firmware", image, "--log", log},
                       ProgramOutput::kMerged, out);
    // The update runs in real time: a few blocks into both transfers.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline &&
           (BlocksSent(TempPath("stop-trace.1001.txt")) < 2 ||
            BlocksSent(TempPath("stop-trace.1002.txt")) < 2)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.signal(SIGTERM);
    ASSERT_EQ(run.wait(), 128 + SIGTERM);

    const std::string text = ReadWholeFile(out);
    const std::vector<json> records = Records(log);
    ASSERT_EQ(records.size(), 3u) << text;
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i]["outcome"], "stopped");
        EXPECT_EQ(records[i]["state"], "bootloader");
        EXPECT_EQ(records[i]["steps"].back()["step"], "update");
        EXPECT_EQ(records[i]["steps"].back()["outcome"], "stopped");
        EXPECT_GE(records[i]["confirmed_blocks"], 1);
        EXPECT_LT(records[i]["confirmed_blocks"], 16);
        const std::string port = std::to_string(1001 + i);
        // Said once: standard output and error are one file here.
        EXPECT_EQ(CountLines(text, port + ": Update abgebrochen durch SIGTERM."), 1) << text;
        EXPECT_EQ(CountLines(text, port + ": " + kStillUpdating), 1) << text;
    }
    EXPECT_EQ(records[2]["outcome"], "not-started");
    EXPECT_EQ(records[2]["state"], "untouched");
    EXPECT_NE(text.find("abgebrochen     Updatemodus"), std::string::npos) << text;
    EXPECT_NE(text.find("nicht begonnen  unberührt"), std::string::npos) << text;
    EXPECT_EQ(text.find("1003: adapter"), std::string::npos) << text;
}
// A child whose report the parent cannot read, that ends without one, or
// that crashes, is that adapter's failure; the run goes on to its end and
// keeps the record. The fake children stand beside a program path of their
// own, where the parent looks for its child.
TEST(CliProvision, AChildsBrokenReportIsItsAdaptersFailure) {
    const std::string bench = WriteTempFile("fake.ini", "[adapter1]\nport_id = 1001\n[device1]\n");
    const struct {
        const char* name;
        const char* script;  // after reading the plan
        const char* line;    // on standard error
    } cases[] = {
        {"step-type", "echo '{\"event\":\"step\",\"step\":5,\"state\":\"started\"}'",
         "lieferte einen unlesbaren Bericht"},
        {"result-type",
         "echo '{\"event\":\"result\",\"device\":{\"outcome\":\"ok\",\"exit_status\":"
         "\"0\",\"device_id\":\"x\",\"steps\":[]}}'",
         "lieferte einen unlesbaren Bericht"},
        {"log-type", "echo '{\"event\":\"log\",\"error\":true,\"text\":[1]}'",
         "lieferte einen unlesbaren Bericht"},
        {"silent", "exit 0", "endete ohne Ergebnis (Status 0)"},
        {"crash", "kill -SEGV $$", "endete ohne Ergebnis (Status SIGSEGV)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path folder = zaz::test::OwnTemporaryFolder() / c.name;
        std::filesystem::create_directories(folder);
        const std::string child = (folder / "zazodur-cli").string();
        std::ofstream(child) << "#!/bin/sh\ncat >/dev/null\n" << c.script << "\n";
        std::filesystem::permissions(child, std::filesystem::perms::owner_all);
        const std::string log = TempPath(std::string(c.name) + ".jsonl");
        const CliRun run = RunCliArgsAs(child, {"--lang=de", "--simulate=" + bench, "--yes",
                                                "provision", "--calibrate", "--log", log});
        EXPECT_EQ(run.status, kExitDevice) << run.err;
        EXPECT_NE(run.err.find(c.line), std::string::npos) << run.err;
        const std::vector<json> records = Records(log);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0]["outcome"], "crashed");
        EXPECT_EQ(records[0]["port_id"], 1001);
    }
}

// With few files allowed, the parent runs no more adapters at once than it
// can watch, says so once, and every adapter still runs.
TEST(CliProvision, TheLimitOfOpenFilesBoundsTheAdaptersAtOnce) {
    std::string adapters;
    for (int i = 1; i <= 12; ++i) {
        adapters += "[adapter" + std::to_string(i) + "]\n[device" + std::to_string(i) + "]\n";
    }
    const std::string bench = WriteTempFile("files.ini", adapters);
    const std::string log = TempPath("files.jsonl");
    std::remove(log.c_str());
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    long open = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++open;
    }
    rlimit low = before;
    low.rlim_cur = static_cast<rlim_t>(open + 14);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    const CliRun run =
        RunProgram({"--simulate=" + bench, "--yes", "provision", "--calibrate", "--log", log});
    setrlimit(RLIMIT_NOFILE, &before);
    EXPECT_EQ(run.status, kExitOk) << run.err;
    EXPECT_EQ(CountLinesContaining(run.out, "Das Limit offener Dateien"), 1) << run.out;
    EXPECT_EQ(run.err.find("Zu viele offene Dateien"), std::string::npos) << run.err;
    EXPECT_EQ(Records(log).size(), 12u);
}

// A stop before the last planned step has ended (here during calibrate or
// info) stops the adapter, even when a step before it sent settings.
TEST(CliProvision, AStopBeforeTheLastStepEndsIsAStop) {
    const std::string bench = WriteTempFile("mid.ini", "[adapter1]\nport_id = 1001\n[device1]\n");
    const std::string settings = WriteTempFile("mid-settings.ini", kSettings);
    for (const char* step : {"calibrate", "info"}) {
        SCOPED_TRACE(step);
        const std::string log = TempPath("mid.jsonl");
        const std::string out = TempPath("mid-out.txt");
        std::remove(log.c_str());
        ProgramProcess run({"--simulate=" + bench, "--realtime", "--yes", "provision", "--settings",
                            settings, "--calibrate", "--log", log},
                           ProgramOutput::kMerged, out);
        WaitForOutput(out, {std::string("1001: ") + step + " ..."});
        run.signal(SIGTERM);
        ASSERT_EQ(run.wait(), 128 + SIGTERM) << ReadWholeFile(out);
        const std::string text = ReadWholeFile(out);
        EXPECT_EQ(text.find("nach dem Ende der Arbeit"), std::string::npos) << text;
        const std::vector<json> records = Records(log);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0]["outcome"], "stopped");
        EXPECT_EQ(FailedStep(records[0]["steps"]), step);
    }
}

// A process's state letter from /proc ('T' stopped, 'S' sleeping, ...).
char ProcessState(long long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

std::vector<long long> ChildrenOf(long long pid) {
    std::ifstream list("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                       "/children");
    std::vector<long long> children;
    for (long long child = 0; list >> child;) children.push_back(child);
    return children;
}

// Ctrl-Z stops the children with the parent (none goes on into a full
// pipe), and the parent's continuation continues them: the run ends whole.
TEST(CliProvision, CtrlZStopsAndContinuesTheChildrenWithTheParent) {
    const std::string bench = WriteTempFile("tstp.ini",
                                            "[adapter1]\nport_id = 1001\n[device1]\n"
                                            "[adapter2]\nport_id = 1002\n[device2]\n");
    const std::string log = TempPath("tstp.jsonl");
    const std::string out = TempPath("tstp-out.txt");
    std::remove(log.c_str());
    ProgramProcess run(
        {"--simulate=" + bench, "--realtime", "--yes", "provision", "--calibrate", "--log", log},
        ProgramOutput::kMerged, out);
    WaitForOutput(out, {"1001: connect ...", "1002: connect ..."});
    const std::vector<long long> children = ChildrenOf(run.processId());
    ASSERT_EQ(children.size(), 2u);
    run.signal(SIGTSTP);
    const auto stopped = [&] {
        if (ProcessState(run.processId()) != 'T') return false;
        return std::all_of(children.begin(), children.end(),
                           [](long long child) { return ProcessState(child) == 'T'; });
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline && !stopped()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(stopped());
    run.signal(SIGCONT);
    EXPECT_EQ(run.wait(), kExitOk) << ReadWholeFile(out);
    const std::vector<json> records = Records(log);
    ASSERT_EQ(records.size(), 2u);
    for (const json& record : records) EXPECT_EQ(record["outcome"], "ok");
}

// kill -9 of the parent in mid-update: each child notices at its next event
// that nobody listens, stops between two blocks as on SIGTERM, and journals
// where it left its device; the start records were there before.
TEST(CliProvision, AKilledParentLosesNoRecordOfATouchedDevice) {
    const std::string bench = WriteTempFile("orphans.ini",
                                            "[adapter1]\nport_id = 1001\n[device1]\n"
                                            "[adapter2]\nport_id = 1002\n[device2]\n");
    const std::string image = WriteTempFile("orphans.hex", ShortImage());
    const std::string log = TempPath("orphans.jsonl");
    const std::string trace = TempPath("orphans-trace.txt");
    std::remove(log.c_str());
    ProgramProcess run({"--simulate=" + bench, "--realtime", "--yes", "--trace", trace, "provision",
                        "--firmware", image, "--log", log},
                       ProgramOutput::kFile);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline &&
           (BlocksSent(TempPath("orphans-trace.1001.txt")) < 2 ||
            BlocksSent(TempPath("orphans-trace.1002.txt")) < 2)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.signal(SIGKILL);
    EXPECT_EQ(run.wait(), 128 + SIGKILL);
    while (std::chrono::steady_clock::now() < deadline && Records(log).size() < 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::vector<json> starts = Records(log, "started");
    const std::vector<json> records = Records(log);
    ASSERT_EQ(starts.size(), 2u);
    ASSERT_EQ(records.size(), 2u) << ReadWholeFile(log);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i]["run_id"], starts[i]["run_id"]);
        EXPECT_EQ(records[i]["outcome"], "stopped");
        EXPECT_EQ(records[i]["state"], "bootloader");
        EXPECT_GE(records[i]["confirmed_blocks"], 1);
        EXPECT_LT(records[i]["confirmed_blocks"], 16);
    }
}

// SIGTERM during the closing restart of the last adapter: its work is
// complete, so the run keeps its outcome and only says when the stop came.
TEST(CliProvision, AStopAfterTheLastAdaptersWorkKeepsTheRunsOutcome) {
    const std::string bench = WriteTempFile("late.ini", "[adapter1]\nport_id = 1001\n[device1]\n");
    const std::string log = TempPath("late.jsonl");
    const std::string out = TempPath("late-out.txt");
    std::remove(log.c_str());
    ProgramProcess run(
        {"--simulate=" + bench, "--realtime", "--yes", "provision", "--calibrate", "--log", log},
        ProgramOutput::kMerged, out);
    WaitForOutput(out, {"1001: restart ..."});
    run.signal(SIGTERM);
    ASSERT_EQ(run.wait(), kExitOk) << ReadWholeFile(out);
    const std::string text = ReadWholeFile(out);
    EXPECT_EQ(CountLines(text,
                         "SIGTERM kam nach dem Ende der Arbeit; die Arbeit wurde "
                         "vollständig ausgeführt."),
              1)
        << text;
    const std::vector<json> records = Records(log);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["outcome"], "ok");
    EXPECT_EQ(records[0]["state"], "operating");
}
#endif

}  // namespace
}  // namespace zaz::cli
