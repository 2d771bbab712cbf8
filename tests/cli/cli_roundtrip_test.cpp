// read, send and verify on the command line, and the disconnect at the end
// of every command that connects, on the simulated bench in virtual time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/exit_codes.h"
#include "cli/std_streams.h"
#include "cli/run_cli.h"
#include "core/settings/settings_file.h"
#include "tests/cli/cli_run.h"
#include "tests/common/test_files.h"

namespace zaz::cli {
namespace {

using zaz::test::ReadWholeFile;
using zaz::test::TempPath;
using zaz::test::WriteTempFile;
using CliResult = CliRun;

// Each call runs the whole program once and returns its exit status with the captured standard
// output and error; a bare "--simulate" uses the default bench, while "--simulate=<path>" loads a
// bench file.
CliResult Cli(std::vector<std::string> args) { return RunProgram(std::move(args)); }

// Plain substring search, so an empty part always counts as contained.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The line a connecting command prints when it ends by releasing the device; tests check for it
// even after failures, and check that it is absent when the adapter is gone.
const std::string kDisconnected = "Verbindung getrennt, Gerät im Betriebsmodus !";

// A settings file that differs from the default bench device in several keys.
std::string SettingsText(int flashTime, int reaction) {
    // Only FlashTime and Reaction vary; 55 and 7 make send print an adjustment line (to 50 and 2),
    // which the send and verify tests match word for word.
    return "[settings]\nOutput=1\nDynTime=300\nLED1Logic=3\nLED2Logic=12\nLED3Logic=48\n"
           "On=100\nOff=120\nVibration=0\nLED1Bright=2\nLED2Bright=3\nLED3Bright=4\n"
           "FlashTime=" +
           std::to_string(flashTime) + "\nLG1=1\nLG2=2\nReaction=" + std::to_string(reaction) +
           "\nLegend=Linie 3\n";
}

// read must put the settings file alone on standard output, so the test parses that output with
// LoadSettingsFile and looks for the connection log on standard error.
TEST(CliRead, PrintsTheSettingsFileAndLogsTheStatusOnStandardError) {
    const CliResult run = Cli({"--simulate", "read"});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    const std::string path = WriteTempFile("read_out.ini", run.out);
    SettingsFileData data;
    std::string error;
    ASSERT_TRUE(LoadSettingsFile(path, data, error)) << error;
    EXPECT_EQ(data.legend, "Ausgelesene Werte Nr.1");
    // Index 12 is the cell that the stuck-cell bench below freezes, and the errors there name it
    // FlashTime.
    EXPECT_EQ(data.record[12], 50);  // the default bench's blink time
    for (const char* line :
         {"Mit Gerät verbunden. ID: 4661", "Gerät: V4.2 ID:4661", "Geräteart: Messgerät",
          "Status: 0x08 (LED grün)", "Verbindung getrennt, Gerät im Betriebsmodus !"})
        EXPECT_TRUE(Contains(run.err, line)) << line << " missing in\n" << run.err;
    // "verbunden" appears in the connect line, so finding it on standard output would mean log
    // lines leaked into the file text.
    EXPECT_FALSE(Contains(run.out, "verbunden")) << "log lines must stay off standard output";
}

TEST(CliRead, SaveWritesTheFileWithTheReadComment) {
    const std::string path = TempPath("read_save.ini");
    // Removing any file left by an earlier run keeps a stale file from letting the load pass.
    std::filesystem::remove(path);
    const CliResult run = Cli({"--simulate", "read", "--save", path});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    // With --save the file goes to the path, so nothing at all may reach standard output.
    EXPECT_EQ(run.out, "");
    SettingsFileData data;
    std::string error;
    ASSERT_TRUE(LoadSettingsFile(path, data, error)) << error;
    EXPECT_EQ(data.legend, "Ausgelesene Werte Nr.1");

    // --save without a following path is rejected as a usage error.
    const CliResult bad = Cli({"--simulate", "read", "--save"});
    EXPECT_EQ(bad.status, kExitUsage);
    // The path lies in a directory that does not exist, so writing fails after the read; the error
    // must name the path, and the device is still disconnected.
    const CliResult unwritable = Cli({"--simulate", "read", "--save", TempPath("no_dir/x.ini")});
    EXPECT_EQ(unwritable.status, kExitFile);
    EXPECT_TRUE(Contains(unwritable.err, "no_dir")) << unwritable.err;
    EXPECT_TRUE(Contains(unwritable.err, kDisconnected)) << "the device still goes back";
}

TEST(CliSend, SendsWhatTheEditorWouldSendAndChecksTheReadBack) {
    const std::string file = WriteTempFile("send_ok.ini", SettingsText(55, 7));
    // --yes answers the confirmation questions, so the send proceeds without input.
    const CliResult run = Cli({"--simulate", "--yes", "send", file});
    EXPECT_EQ(run.status, kExitOk) << run.out << run.err;
    for (const char* line :
         {"FlashTime: 55 aus der Datei wird als 50 gesendet.",
          "Reaction: 7 aus der Datei wird als 2 gesendet.", "Übertrage die Einstellungen...",
          "Prüfe die Übertragung...", "Die Einstellungen wurden übertragen!",
          "Verbindung getrennt, Gerät im Betriebsmodus !"})
        EXPECT_TRUE(Contains(run.out, line)) << line << " missing in\n" << run.out;
}

TEST(CliSend, AStuckCellFailsTheSendAndVerifyNamesItsKey) {
    // stuck_cells = 12 makes the bench ignore writes to cell 12, so it keeps the default 50.
    const std::string bench =
        WriteTempFile("stuck.ini", "[adapter1]\n[device1]\nstuck_cells = 12\n");
    const std::string file = WriteTempFile("send_stuck.ini", SettingsText(100, 1));
    // Sending FlashTime 100 therefore fails the read-back check; the failing key is reported on
    // standard error.
    const CliResult send = Cli({"--simulate=" + bench, "--yes", "send", file});
    EXPECT_EQ(send.status, kExitDevice);
    EXPECT_TRUE(Contains(send.out, "Fehler beim Übertragen der Einstellungen !")) << send.out;
    EXPECT_FALSE(Contains(send.out, "Die Einstellungen wurden übertragen!")) << send.out;
    EXPECT_TRUE(Contains(send.err, "FlashTime")) << send.err;

    // verify then sees 50 on the device against 100 in the file and names both values.
    const CliResult verify = Cli({"--simulate=" + bench, "verify", file});
    EXPECT_EQ(verify.status, kExitDevice);
    EXPECT_TRUE(Contains(verify.out, "FlashTime: Gerät 50, Datei 100")) << verify.out;
}

TEST(CliSend, QuestionsNeedYesWithoutATerminalAndBadFilesStopEarly) {
    const std::string file = WriteTempFile("send_ask.ini", SettingsText(100, 1));
    // Without a terminal on standard input the question cannot be asked, so send needs --yes; when
    // the tests run in a terminal this branch is skipped.
    if (!IsTerminal(StdStream::kIn)) {
        const CliResult refused = Cli({"--simulate", "send", file});
        EXPECT_EQ(refused.status, kExitUsage);
        EXPECT_TRUE(Contains(refused.err, "--yes")) << refused.err;
        EXPECT_FALSE(Contains(refused.out, "verbunden")) << "nothing touched the device";
    }
    // A missing settings file stops send and verify with kExitFile before any connection is made.
    const CliResult missing = Cli({"--simulate", "--yes", "send", TempPath("missing.ini")});
    EXPECT_EQ(missing.status, kExitFile);
    EXPECT_FALSE(Contains(missing.out, "verbunden"));
    EXPECT_EQ(Cli({"--simulate", "verify", TempPath("missing.ini")}).status, kExitFile);
}

TEST(CliVerify, EqualRecordsExit0) {
    // A file produced by read verifies against the same default bench unchanged.
    const CliResult read = Cli({"--simulate", "read"});
    ASSERT_EQ(read.status, kExitOk);
    const std::string file = WriteTempFile("verify_same.ini", read.out);
    const CliResult verify = Cli({"--simulate", "verify", file});
    EXPECT_EQ(verify.status, kExitOk) << verify.out;
    EXPECT_TRUE(Contains(verify.out, "Das Gerät hält die Einstellungen der Datei.")) << verify.out;
}

// verify accepts the file's own value and the value send makes of it, so a
// file read from a device and a file sent to it both verify; a difference
// names both sides' values.
TEST(CliVerify, FileValueOrSentValuePasses) {
    // The bench device holds 55, a value send would turn into 50; the read file keeps 55, and
    // verify accepts it because it equals the file value.
    const std::string odd =
        WriteTempFile("odd_flash.ini", "[adapter1]\n[device1]\nFlashTime = 55\n");
    const CliResult read = Cli({"--simulate=" + odd, "read"});
    ASSERT_EQ(read.status, kExitOk);
    const std::string readFile = WriteTempFile("odd_read.ini", read.out);
    const CliResult same = Cli({"--simulate=" + odd, "verify", readFile});
    EXPECT_EQ(same.status, kExitOk) << same.out;

    // After 7 is sent as 2, verify of the unchanged file passes because it accepts the sent value
    // too.
    const std::string bench = WriteTempFile("verify_sent.ini", "[adapter1]\n[device1]\n");
    const std::string file = WriteTempFile("reaction7.ini", SettingsText(100, 7));
    const CliResult send = Cli({"--simulate=" + bench, "--yes", "send", file});
    ASSERT_EQ(send.status, kExitOk) << send.out << send.err;
    EXPECT_TRUE(Contains(send.out, "Reaction: 7 aus der Datei wird als 2 gesendet.")) << send.out;
    const CliResult sent = Cli({"--simulate=" + bench, "verify", file});
    EXPECT_EQ(sent.status, kExitOk) << sent.out;

    const std::string other =
        WriteTempFile("other_flash.ini", "[adapter1]\n[device1]\nFlashTime = 60\n");
    const CliResult differs = Cli({"--simulate=" + other, "verify", readFile});
    EXPECT_EQ(differs.status, kExitDevice);
    const std::string line = "FlashTime: Gerät 60, Datei 55 (gesendet als 50)";
    EXPECT_TRUE(Contains(differs.out, line)) << differs.out;
    EXPECT_TRUE(Contains(differs.err, line)) << differs.err;
    EXPECT_FALSE(Contains(differs.out, "Das Gerät hält")) << differs.out;
}

// The bench keeps the device's cells between runs, as a real device does.
TEST(CliSend, AReadAfterASendPrintsTheSentValues) {
    // The bench file is the device's memory, so send must rewrite it; the snapshot taken before
    // the send proves the file changed.
    const std::string bench = WriteTempFile("memory_bench.ini", "[adapter1]\n[device1]\n");
    const std::string before = ReadWholeFile(bench);
    const std::string file = WriteTempFile("send_memory.ini", SettingsText(100, 2));
    ASSERT_EQ(Cli({"--simulate=" + bench, "--yes", "send", file}).status, kExitOk);
    EXPECT_NE(ReadWholeFile(bench), before) << "the send was not kept in the bench file";
    const CliResult read = Cli({"--simulate=" + bench, "read"});
    ASSERT_EQ(read.status, kExitOk) << read.err;
    const std::string out = WriteTempFile("memory_read.ini", read.out);
    SettingsFileData sent, back;
    std::string error;
    ASSERT_TRUE(LoadSettingsFile(file, sent, error)) << error;
    ASSERT_TRUE(LoadSettingsFile(out, back, error)) << error;
    // Comparing whole records checks that every cell read back equals the file sent, not just one
    // key.
    EXPECT_EQ(back.record, sent.record);
}

TEST(CliDisconnect, AVanishedAdapterIsNeverReportedAsDisconnected) {
    // The adapter stops answering after 12 calls, so disconnect loses it partway and must exit
    // with kExitNoAdapter instead of claiming the device was released.
    const std::string bench =
        WriteTempFile("vanish.ini", "[adapter1]\nvanish_after_calls = 12\n[device1]\n");
    const CliResult run = Cli({"--simulate=" + bench, "disconnect"});
    EXPECT_EQ(run.status, kExitNoAdapter);
    EXPECT_FALSE(Contains(run.out, kDisconnected)) << run.out;
    EXPECT_TRUE(Contains(run.out, "Der Adapter antwortet nicht mehr")) << run.out;
}

}  // namespace
}  // namespace zaz::cli
