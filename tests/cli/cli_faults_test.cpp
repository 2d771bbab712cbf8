// zazodur-cli's fault paths on the simulated bench, in virtual time: device
// faults, bad arguments and stop signals, each with its exit status, the
// failure reasons that reach standard error exactly once, the lines that
// must not appear, and whether the device's cells stayed as they were.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "backends/sim/sim_ftdi.h"
#include "cli/cli_signals.h"
#include "cli/exit_codes.h"
#include "cli/run_cli.h"
#include "core/files/atomic_file.h"
#include "core/link/forwarding_ftdi_api.h"
#include "tests/cli/cli_run.h"
#include "tests/common/test_files.h"

namespace zaz::cli {
namespace {

using zaz::test::TempPath;
using Cells = std::array<std::uint8_t, 256>;

std::string Hex(const std::uint8_t* bytes, std::uint32_t count) {
    std::string text;
    char pair[4];
    for (std::uint32_t i = 0; i < count; ++i) {
        std::snprintf(pair, sizeof pair, i ? " %02x" : "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

// Delivers a stop as the system would: POSIX raises the signal; Windows
// hands the console event that stands for it to the program's handler. A
// closing console (SIGTERM) makes the handler wait for the end of the run,
// which its own test checks; here it is only noted.
void DeliverStop(int signal) {
#ifdef _WIN32
    constexpr unsigned long kCtrlCEvent = 0;
    constexpr unsigned long kCtrlBreakEvent = 1;
    if (signal == SIGINT) {
        HandleConsoleEvent(kCtrlCEvent);
    } else if (signal == SIGBREAK) {
        HandleConsoleEvent(kCtrlBreakEvent);
    } else {
        NoteStopSignalForTest(signal);
    }
#else
    std::raise(signal);
#endif
}

// What goes wrong during a run, at which call.
struct FaultPlan {
    // A read of one of these cells is answered with two different bytes.
    std::set<int> unansweredCells;
    // `signal` is raised right after the `afterCount`-th write that starts
    // with the bytes `afterWrite` ("block": a 67-byte block frame; "cell": a
    // cell write).
    int signal = 0;
    std::string afterWrite{};
    int afterCount = 1;
    // The same signal again at the first pin change after it: during the
    // restart in the operating mode.
    bool againAtPins = false;
    // Raised only at the first pin change after that write instead: after
    // the last exchange, during the closing restart.
    bool atPins = false;
    // The adapter is unplugged right after this many writes (0: never).
    int vanishAfterWrites = 0;
};

// The bench's adapter library with the plan's faults, keeping the device's
// cells as they were at the start and at the end of the run.
class FaultyBench : public ForwardingFtdiApi {
public:
    FaultyBench(FtdiApi& inner, FaultPlan plan, Cells& before, Cells& after,
                int* failedWrites = nullptr)
        : ForwardingFtdiApi(inner),
          sim_(dynamic_cast<SimFtdi&>(inner)),
          plan_(std::move(plan)),
          after_(after),
          failedWrites_(failedWrites) {
        before = cells();
    }
    ~FaultyBench() override { after_ = cells(); }

    FtStatus write(FtHandle h, const std::uint8_t* data, std::uint32_t count,
                   std::uint32_t& written) override {
        const FtStatus status = ForwardingFtdiApi::write(h, data, count, written);
        if (status != FtOk && failedWrites_) ++*failedWrites_;
        if (++allWrites_ == plan_.vanishAfterWrites) sim_.adapter(0).vanishAfterCalls(0);
        if (count == 3 && data[1] == 0xFE && plan_.unansweredCells.count(data[0])) garble_ = true;
        const std::string bytes = Hex(data, count);
        bool matches = bytes.starts_with(plan_.afterWrite);
        if (plan_.afterWrite == "block") matches = count == 67;
        if (plan_.afterWrite == "cell") matches = count == 3 && data[1] <= 0xFD;
        if (plan_.signal != 0 && !plan_.afterWrite.empty() && matches &&
            ++writes_ == plan_.afterCount) {
            if (!plan_.atPins) DeliverStop(plan_.signal);
            raised_ = true;
        }
        return status;
    }
    FtStatus setBitMode(FtHandle h, std::uint8_t mask, std::uint8_t mode) override {
        if (raised_ && plan_.atPins) {
            plan_.atPins = false;
            DeliverStop(plan_.signal);
        } else if (raised_ && plan_.againAtPins) {
            plan_.againAtPins = false;
            DeliverStop(plan_.signal);
        }
        return ForwardingFtdiApi::setBitMode(h, mask, mode);
    }
    SimDevice::Mode mode() { return sim_.device()->mode(); }
    FtStatus read(FtHandle h, std::uint8_t* buffer, std::uint32_t count,
                  std::uint32_t& received) override {
        const FtStatus status = ForwardingFtdiApi::read(h, buffer, count, received);
        if (garble_ && count == 2) {
            if (received == 2) buffer[1] ^= 0x5A;
            garble_ = false;
        }
        return status;
    }

private:
    Cells cells() {
        Cells all{};
        for (int a = 0; a < 256; ++a) all[a] = sim_.device()->cell(a);
        return all;
    }

    SimFtdi& sim_;
    FaultPlan plan_;
    Cells& after_;
    int* failedWrites_;
    bool garble_ = false;
    bool raised_ = false;
    int writes_ = 0;
    int allWrites_ = 0;
};

FaultPlan Vanish(int afterWrites) {
    FaultPlan plan;
    plan.vanishAfterWrites = afterWrites;
    return plan;
}

struct FaultRun {
    CliRun run;
    Cells before{};
    Cells after{};
    int failedWrites = 0;  // writes the adapter library refused
};

// Runs `args` after --simulate=BENCH --yes on a bench whose device has
// `deviceKeys`, with the faults of `plan`.
FaultRun RunWithFaults(const std::string& name, const std::string& deviceKeys,
                       std::vector<std::string> args, const FaultPlan& plan) {
    // The case's name as a file name that every system takes (no ':').
    std::string file = name;
    for (char& c : file) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    const std::string bench = TempPath(file + ".ini");
    std::ofstream(bench) << "[adapter1]\n[device1]\n" << deviceKeys;
    args.insert(args.begin(), {"--lang=de", "--simulate=" + bench, "--yes"});
    args.insert(args.begin(), ZAZODUR_CLI_PATH);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    FaultRun result;
    CliTestHooks hooks;
    hooks.wrapApi = [&](FtdiApi& backend) {
        return std::make_unique<FaultyBench>(backend, plan, result.before, result.after,
                                             &result.failedWrites);
    };
    std::ostringstream out;
    std::ostringstream err;
    result.run.status = RunCli(static_cast<int>(args.size()), argv.data(), out, err, hooks);
    result.run.out = out.str();
    result.run.err = err.str();
    return result;
}

// Five blocks of firmware.
std::string SmallHexFile() {
    const std::string path = TempPath("small.hex");
    std::ofstream file(path, std::ios::binary);
    for (int at = 0; at < 320; at += 32) {
        std::vector<std::uint8_t> record = {32, static_cast<std::uint8_t>(at >> 8),
                                            static_cast<std::uint8_t>(at & 0xFF), 0};
        for (int k = 0; k < 32; ++k) record.push_back(static_cast<std::uint8_t>((at + k) * 7));
        std::uint8_t sum = 0;
        for (std::uint8_t b : record) sum = static_cast<std::uint8_t>(sum + b);
        record.push_back(static_cast<std::uint8_t>(0x100 - sum));
        file << ':';
        for (std::uint8_t b : record) {
            char pair[3];
            std::snprintf(pair, sizeof pair, "%02X", b);
            file << pair;
        }
        file << "\r\n";
    }
    file << ":00000001FF\r\n";
    return path;
}

const std::string kOperating = "Verbindung getrennt, Gerät im Betriebsmodus !";
const std::string kStillUpdating = "Gerät ist noch im Updatemodus! Verlassen durch Ausschalten!";
const std::string kIncomplete =
    "Die Firmware im Gerät ist unvollständig: das Update muss wiederholt werden!";
const std::string kMaybeIncomplete =
    "Die Firmware im Gerät ist möglicherweise unvollständig: das Update muss wiederholt werden!";
const std::string kNothingTransferred =
    "Es wurde nichts übertragen: die Firmware im Gerät ist unverändert.";
const std::string kRestartRestores =
    "Ob das Gerät im Updatemodus wartet, ist nicht bekannt: der Neustart am Ende startet es neu.";
const std::string kAdapterLost =
    "Der Adapter antwortet nicht mehr: Vorgang abgebrochen, Adapter prüfen und neu verbinden !";
const std::string kSupplyLost =
    "Mit dem Adapter hat das Gerät seine Versorgung verloren: Adapter anschließen, neu verbinden "
    "und das Update wiederholen!";
const std::string kCalibrationFailed = "Abgleich fehlgeschlagen!";
// After the connect: the identify request and the quiet settings read.
constexpr int kConnectWrites = 2;

TEST(CliFaults, EachFaultEndsWithItsStatusAndSaysWhyOnce) {
    const std::string hex = SmallHexFile();
    const std::string settings = TempPath("settings.ini");
    std::ofstream(settings) << "[settings]\nFlashTime=100\n";
    struct Case {
        const char* name;
        std::string deviceKeys;
        std::vector<std::string> args;
        FaultPlan plan;
        int status;
        std::vector<std::string> reasons;  // on stdout, and exactly once on stderr
        std::vector<std::string> lines;    // on stdout
        std::string never;                 // neither on stdout nor on stderr
        bool cellsKept;
        std::string errOnly{};  // exactly once on stderr, not on stdout
    };
    const Case cases[] = {
        // calibrate
        {"sensitivity device",
         "kind = sensitivity\n",
         {"calibrate"},
         {},
         kExitDevice,
         {"Das Gerät ist ein Empfindlichkeitsgerät ohne Messwerte: es wird nicht kalibriert."},
         {kOperating},
         "Referenz für Reaktion",
         true},
        {"fast measurement fails",
         "measure_fails0 = yes\nReaction = 1\n",
         {"calibrate"},
         {},
         kExitDevice,
         {"Abgleich Reaktion [schnell] fehlgeschlagen: keine gültige Antwort vom Gerät !",
          kCalibrationFailed},
         {"bisherige Reaktion wieder herstellen...", kOperating},
         "Datum geschrieben...",
         true},
        {"slow measurement fails",
         "measure_fails2 = yes\n",
         {"calibrate"},
         {},
         kExitDevice,
         {"Abgleich Reaktion [langsam] fehlgeschlagen: keine gültige Antwort vom Gerät !",
          kCalibrationFailed},
         {"Abgleich Reaktion [schnell] OK: [ 15050 ]", "OK"},
         "Abgleich Reaktion [langsam] OK",
         false},  // the calibration count goes up
        {"cell 240 unanswered after the calibration",
         "cell.240 = 255\n",
         {"calibrate", "--tester", "AB"},
         {{240}},
         kExitDevice,
         {"Zelle 240 (Tag der ersten Kalibrierung) gab keine gültige Antwort: Datum und "
          "Prüferkennung nicht geschrieben !",
          kCalibrationFailed},
         {"OK"},
         "Prüferkennung geschrieben...",
         false},
        {"year 2255 reads as erased",
         "",
         {"calibrate", "--date", "2255-12-31"},
         {},
         kExitUsage,
         {},
         {},
         "verbunden",
         true},
        {"tester mark not UTF-8",
         "",
         {"calibrate", "--tester",
          "A\xcc"
          "B"},
         {},
         kExitUsage,
         {},
         {},
         "verbunden",
         true},
        {"tester mark overlong",
         "",
         {"calibrate", "--tester", "\xc0\xaf"},
         {},
         kExitUsage,
         {},
         {},
         "verbunden",
         true},
        // info and the cell listing
        {"info: a date cell unanswered",
         "",
         {"info"},
         {{241}},
         kExitDevice,
         {"Zelle 241: keine oder falsche Antwort vom Gerät !",
          "Datum der ersten Kalibrierung nicht lesbar !"},
         {"Kalibrierungen: 3"},
         "Nicht kalibriert!",
         true},
        {"eeprom-read: three cells in a row unanswered",
         "",
         {"eeprom-read", "10", "20"},
         {{12, 13, 14}},
         kExitDevice,
         {"Adr:12 -> keine oder falsche Antwort",
          "3 Zellen nacheinander ohne Antwort: Lesen abgebrochen !"},
         {"Adr:11 -> 0x01 (1)"},
         "Adr:15",
         true},
        // flash: never "Gerät im Betriebsmodus" after a transfer that did not complete
        {"flash: bootloader silent after block 3",
         "boot_silent_after_blocks = 3\n",
         {"flash", hex},
         {},
         kExitDevice,
         {"Fehler: Unbekannte Blockantwort", kIncomplete, kStillUpdating},
         {"Vom Bootloader bestätigt: 3 von 5 Blöcken"},
         "Gerät im Betriebsmodus",
         true},
        // No block sent: the firmware is unchanged, and the closing restart brings the
        // device back from wherever the update-mode command left it.
        {"flash: no handshake answer",
         "boot_no_handshake_answer = yes\n",
         {"flash", hex},
         {},
         kExitDevice,
         {"Fehler: Ungültige oder keine Antwort beim Verbindungsaufbau", kRestartRestores},
         {kNothingTransferred, kOperating},
         kMaybeIncomplete,
         true},
        {"flash: a block confirmed only after a resend",
         "boot_faulty_block = 2\nboot_faulty_answers = 1\n",
         {"flash", hex},
         {},
         kExitDevice,
         {"Programmierung fehlgeschlagen!",
          "Die Firmware im Gerät ist möglicherweise fehlerhaft: das Update muss wiederholt "
          "werden!"},
         {},
         "Gerät im Betriebsmodus",
         false},  // the end frame counts the update
        {"connect: no answer",
         "silent = yes\n",
         {"connect"},
         {},
         kExitDevice,
         {"NICHT verbunden(1) !"},
         {kOperating},
         "Mit Gerät verbunden",
         true},
        {"send: a cell keeps its old value",
         "stuck_cells = 12\n",
         {"send", settings},
         {},
         kExitDevice,
         {"Zelle 12 (FlashTime) hält den gesendeten Wert nicht."},
         {"Fehler beim Übertragen der Einstellungen !"},
         "Die Einstellungen wurden übertragen!",
         false},
        {"version: another manager required",
         "required_version = 53\n",
         {"version"},
         {},
         kExitDevice,
         {"Falsche Manager-Software Version, benötige V5.3x !!!"},
         {kOperating},
         "ist kompatibel",
         true},
        {"test-output: the output never switches",
         "",
         {"test-output"},
         {},
         kExitDevice,
         {"Timeout..."},
         {"Ausgangstest ist beendet", kOperating},
         "---------OK---------",
         true},
        {"monitor: the device falls silent",
         "silent = yes\n",
         {"monitor"},
         {},
         kExitDevice,
         {"NICHT verbunden(1) !"},
         {kOperating},
         "Eingänge:",
         true},
        // an adapter that goes during the work: no write after the failure,
        // the adapter named instead of the device, exit 4
        {"send: adapter gone after the fourth cell",
         "",
         {"send", settings},
         Vanish(kConnectWrites + 4),
         kExitNoAdapter,
         {kAdapterLost},
         {"Übertrage die Einstellungen..."},
         "Prüfe die Übertragung...",
         false},
        {"calibrate: adapter gone at the normal measurement",
         "",
         {"calibrate"},
         Vanish(kConnectWrites + 1 + 4),
         kExitNoAdapter,
         {kAdapterLost, kCalibrationFailed},
         {"Abgleich Reaktion [langsam] OK: [ 15260 ]"},
         "wieder herstellen",
         false},
        {"monitor: adapter gone at the third reading",
         "",
         {"monitor", "--count", "5"},
         Vanish(kConnectWrites + 3),
         kExitNoAdapter,
         {kAdapterLost},
         {},
         "Keine oder falsche Antwort vom Gerät",
         true},
        {"version: adapter gone",
         "",
         {"version"},
         Vanish(kConnectWrites + 1),
         kExitNoAdapter,
         {kAdapterLost},
         {},
         "Keine oder falsche Antwort vom Gerät",
         true},
        {"info: adapter gone at the month cell",
         "",
         {"info"},
         Vanish(kConnectWrites + 2),
         kExitNoAdapter,
         {kAdapterLost},
         {},
         "Zelle 242",
         true},
        {"eeprom-read: adapter gone at the second cell",
         "",
         {"eeprom-read", "10", "20"},
         Vanish(kConnectWrites + 2),
         kExitNoAdapter,
         {kAdapterLost},
         {"Adr:10 -> 0x01 (1)"},
         "Adr:11",
         true},
        {"flash: adapter gone during block 3",
         "",
         {"flash", hex},
         Vanish(kConnectWrites + 1 + 1 + 3),
         kExitNoAdapter,
         {"Fehler: " + kAdapterLost, kIncomplete, kSupplyLost},
         {"Vom Bootloader bestätigt: 2 von 5 Blöcken"},
         "Updatemodus! Verlassen",
         true},
        // signals
        {"connect: SIGTERM during the identify",
         "",
         {"connect"},
         {{}, SIGTERM, "f0 ff ef"},
         128 + SIGTERM,
         {"Abgebrochen durch SIGTERM."},
         {"Mit Gerät verbunden. ID: 4661", kOperating},
         "",
         true},
        {"calibrate: Ctrl-C during the normal measurement",
         "Reaction = 1\n",
         {"calibrate"},
         {{}, SIGINT, "fc ff fb", 2},
         128 + SIGINT,
         {"Abgebrochen durch Ctrl-C."},
         {"Abgleich Reaktion [normal] OK: [ 15140 ]", "bisherige Reaktion wieder herstellen...",
          kOperating},
         "Referenz für Reaktion [schnell]...",
         true},
        {"info: Ctrl-C during a date cell",
         "",
         {"info"},
         {{}, SIGINT, "f1 fe ef"},
         128 + SIGINT,
         {"Abgebrochen durch Ctrl-C."},
         {kOperating},
         "Kalibrierungen:",
         true},
#ifdef SIGBREAK
        {"connect: Ctrl-Break during the identify",
         "",
         {"connect"},
         {{}, SIGBREAK, "f0 ff ef"},
         128 + SIGBREAK,
         {"Abgebrochen durch Ctrl-Break."},
         {"Mit Gerät verbunden. ID: 4661", kOperating},
         "",
         true},
#endif
#ifdef SIGHUP
        {"eeprom-read: SIGHUP after cell 1",
         "",
         {"eeprom-read", "0", "255"},
         {{}, SIGHUP, "01 fe ff"},
         128 + SIGHUP,
         {"Abgebrochen durch SIGHUP."},
         {"Adr:1 -> 0x00 (0)", kOperating},
         "Adr:2 ",
         true},
#endif
        {"monitor: Ctrl-C is its normal end",
         "",
         {"monitor", "--count", "10"},
         {{}, SIGINT, "fe ff fd", 3},
         kExitOk,
         {},
         {kOperating},
         "Abgebrochen",
         true},
        {"monitor: SIGTERM is a stop",
         "",
         {"monitor", "--count", "10"},
         {{}, SIGTERM, "fe ff fd", 3},
         128 + SIGTERM,
         {"Abgebrochen durch SIGTERM."},
         {kOperating},
         "",
         true},
        {"test-output: Ctrl-C ends the test",
         "",
         {"test-output"},
         {{}, SIGINT, "fe ff fd", 3},
         kExitOk,
         {},
         {"Ausgangstest ist beendet", kOperating},
         "Timeout...",
         true},
        {"flash: Ctrl-C before the update-mode command",
         "",
         {"flash", hex},
         {{}, SIGINT, "fe ff fd"},
         128 + SIGINT,
         {"Abgebrochen durch Ctrl-C."},
         {kOperating},
         "Updatemodus",
         true},
        {"flash: Ctrl-C during block 3",
         "",
         {"flash", hex},
         {{}, SIGINT, "block", 3},
         128 + SIGINT,
         {"Update abgebrochen durch Ctrl-C.", kIncomplete, kStillUpdating},
         {"Block 2 von 5", "Vom Bootloader bestätigt: 3 von 5 Blöcken"},
         "Gerät im Betriebsmodus",
         true},
        // a signal after the last exchange keeps the work's outcome
        {"connect: SIGTERM during the closing restart",
         "",
         {"connect"},
         {{}, SIGTERM, "f0 ff ef", 1, false, true},
         kExitOk,
         {},
         {"Mit Gerät verbunden. ID: 4661", kOperating},
         "Abgebrochen",
         true,
         "SIGTERM kam nach dem Ende der Arbeit; die Arbeit wurde vollständig ausgeführt."},
        {"verify: Ctrl-C during the closing restart keeps its failure",
         "",
         {"verify", settings},
         {{}, SIGINT, "fe ff fd", 1, false, true},
         kExitDevice,
         {"FlashTime: Gerät 50, Datei 100"},
         {kOperating},
         "Abgebrochen",
         true,
         "Ctrl-C kam nach dem Ende der Arbeit; die Arbeit wurde vollständig ausgeführt."},
        {"flash: SIGTERM during the restart after the update",
         "",
         {"flash", hex},
         {{}, SIGTERM, "block", 5, false, true},
         kExitOk,
         {},
         {"Programmierung erfolgreich!", kOperating},
         "Abgebrochen",
         false,  // the end frame counts the update
         "SIGTERM kam nach dem Ende der Arbeit; die Arbeit wurde vollständig ausgeführt."},
        // send: the cell writes and their read-back are one unit
        {"send: SIGTERM during the cell writes",
         "",
         {"send", settings},
         {{}, SIGTERM, "cell", 3},
         kExitOk,
         {},
         {"Die Einstellungen wurden übertragen!", kOperating},
         "Abgebrochen",
         false,
         "SIGTERM kam nach dem Ende der Arbeit; die Arbeit wurde vollständig ausgeführt."},
        {"send: Ctrl-C before the cell writes",
         "",
         {"send", settings},
         {{}, SIGINT, "fe ff fd"},
         128 + SIGINT,
         {"Abgebrochen durch Ctrl-C."},
         {kOperating},
         "Übertrage die Einstellungen",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FaultRun r = RunWithFaults(c.name, c.deviceKeys, c.args, c.plan);
        EXPECT_EQ(r.run.status, c.status) << r.run.out << "--- stderr:\n" << r.run.err;
        for (const std::string& reason : c.reasons) {
            EXPECT_EQ(CountLines(r.run.err, reason), 1) << reason << "\n--- stderr:\n" << r.run.err;
            EXPECT_EQ(CountLines(r.run.out, reason), 1) << reason;
        }
        if (c.reasons.empty() && c.status == kExitOk) {
            EXPECT_EQ(r.run.err, c.errOnly.empty() ? "" : c.errOnly + "\n");
        }
        if (!c.errOnly.empty()) {
            EXPECT_EQ(CountLines(r.run.err, c.errOnly), 1) << r.run.err;
            EXPECT_EQ(CountLines(r.run.out, c.errOnly), 0) << r.run.out;
        }
        for (const std::string& line : c.lines) {
            EXPECT_GE(CountLines(r.run.out, line), 1) << line << "\n--- stdout:\n" << r.run.out;
        }
        if (!c.never.empty()) {
            EXPECT_EQ(r.run.out.find(c.never), std::string::npos) << r.run.out;
            EXPECT_EQ(r.run.err.find(c.never), std::string::npos) << r.run.err;
        }
        if (c.cellsKept && c.status != kExitUsage) {
            EXPECT_EQ(r.before, r.after);
        }
        // The first write that fails is the last one.
        EXPECT_LE(r.failedWrites, 1);
    }
}

// Every run that a signal stopped says so in its JSON document, and one
// whose work was complete keeps its own outcome.
TEST(CliFaults, TheJsonOutcomeOfAStoppedRunIsStopped) {
    const FaultRun early =
        RunWithFaults("json stop", "", {"--json", "connect"}, {{}, SIGTERM, "f0 ff ef"});
    EXPECT_EQ(early.run.status, 128 + SIGTERM);
    EXPECT_NE(early.run.out.find("\"outcome\": \"stopped\""), std::string::npos) << early.run.out;
    const FaultRun late = RunWithFaults("json late", "", {"--json", "connect"},
                                        {{}, SIGTERM, "f0 ff ef", 1, false, true});
    EXPECT_EQ(late.run.status, kExitOk);
    EXPECT_NE(late.run.out.find("\"outcome\": \"ok\""), std::string::npos) << late.run.out;
}

// hex --bin: a signal before the rename leaves the old file and no
// temporary one; the stop is said and ends with 128 + the signal.
TEST(CliFaults, ASignalBeforeTheImageIsInPlaceLeavesTheOldFile) {
    const std::string folder = TempPath("hexstop");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string out = folder + "/out.bin";
    std::ofstream(out) << "old image";
    // The temporary file is named right before it is created.
    SetTemporaryNameSource([] {
        DeliverStop(SIGTERM);
        return std::string(".zazstopped1.tmp");
    });
    const CliRun run = RunProgram({"hex", SmallHexFile(), "--bin", out});
    SetTemporaryNameSource({});
    EXPECT_EQ(run.status, 128 + SIGTERM) << run.err;
    EXPECT_EQ(CountLines(run.err, "Abgebrochen durch SIGTERM."), 1) << run.err;
    EXPECT_EQ(run.out.find("Abbild ("), std::string::npos) << run.out;
    EXPECT_EQ(zaz::test::ReadWholeFile(out), "old image");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

// A second Ctrl-C while the device is being restarted waits until the pins
// are set: the device ends in its operating mode all the same.
TEST(CliFaults, ASecondCtrlCDuringTheRestartWaitsForThePins) {
    FaultPlan plan{{}, SIGINT, "f0 ff ef", 1, true};
    SimDevice::Mode mode = SimDevice::Mode::Off;
    const std::string bench = TempPath("twice.ini");
    std::ofstream(bench) << "[adapter1]\n[device1]\n";
    std::vector<std::string> args = {ZAZODUR_CLI_PATH, "--lang=de", "--simulate=" + bench,
                                     "connect"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    Cells before{};
    Cells after{};
    CliTestHooks hooks;
    struct Watch final : FaultyBench {
        using FaultyBench::FaultyBench;
        SimDevice::Mode* seen = nullptr;
        ~Watch() override { *seen = mode(); }
    };
    hooks.wrapApi = [&](FtdiApi& backend) {
        auto watch = std::make_unique<Watch>(backend, plan, before, after);
        watch->seen = &mode;
        return watch;
    };
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunCli(static_cast<int>(args.size()), argv.data(), out, err, hooks), 128 + SIGINT);
    EXPECT_EQ(CountLines(out.str(), kOperating), 1) << out.str();
    EXPECT_EQ(mode, SimDevice::Mode::Operating);
}

// Output that cannot be written (a closed pipe, a full disk) is a failure,
// not a silent success; the device still goes back into its operating mode.
TEST(CliFaults, AFailedWriteToStandardOutputIsAnError) {
    std::vector<std::string> args = {ZAZODUR_CLI_PATH, "--lang=de", "--simulate", "connect"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    std::ostream closed(nullptr);  // every write fails
    std::ostringstream err;
    EXPECT_EQ(RunCli(static_cast<int>(args.size()), argv.data(), closed, err), kExitFile);
    EXPECT_EQ(CountLines(err.str(), "Fehler: die Standardausgabe lässt sich nicht schreiben."), 1)
        << err.str();
}

}  // namespace
}  // namespace zaz::cli
