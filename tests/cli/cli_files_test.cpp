// Files around a command-line run: the bench file, the trace, the language.
#include <gtest/gtest.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#endif

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "backends/sim/bench_config.h"
#include "cli/cli_signals.h"
#include "cli/exit_codes.h"
#include "cli/run_cli.h"
#include "core/settings/settings_record.h"
#include "tests/cli/cli_run.h"
#include "tests/cli/program_process.h"
#include "core/files/file_lock.h"
#include "core/platform/environment.h"
#include "tests/common/test_files.h"

namespace zaz::cli {
namespace {

using zaz::test::ReadWholeFile;

namespace fs = std::filesystem;

// Shorthand that runs the program with the given arguments and returns its exit status, standard
// output and standard error together in one CliRun, so each case below reads as a plain list of
// arguments.
CliRun Cli(std::vector<std::string> args) { return RunCliArgs(std::move(args)); }

// Each test gets its own folder under the system's temporary directory and a bench file whose
// first line is the comment "; mine"; the bad-files test later compares the whole text, comment
// included, to prove that no run rewrote or emptied the bench.
class CliRunFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the folder name keeps test programs that run at the same time from
        // sharing one folder.
        folder = fs::temp_directory_path() / ("zaz_cli_files_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        bench = (folder / "bench.ini").string();
        // Binary mode writes exactly these bytes on every system, so the byte-for-byte comparison
        // of the bench after the cases cannot fail on line-end translation.
        std::ofstream(bench, std::ios::binary) << "; mine\n[adapter1]\n[device1]\n";
    }
    // Removes the folder with everything the cases left in it, including the FIFO and the hard
    // link.
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
    std::string bench;
};

// Every case must end with the file status and name the offending file or place on standard error;
// after all cases, every file the runs were given must still hold its old bytes.
TEST_F(CliRunFiles, BadFilesStopTheRunWithStatus3AndSayWhere) {
    // The first line is a valid section and the second holds a key with no "=", so the bench
    // parser must report "Zeile 2" for this file.
    std::ofstream((folder / "typo.ini").string()) << "[adapter1]\nbusy yes\n";
    // A trace is none of the run's other files, and no file with a twin:
    // opening it would empty them.
    const std::string settings = (folder / "s.ini").string();
    // The settings, firmware and image files are each used both as a trace and as the command's
    // own file, so the trace must be refused before anything opens it for writing.
    std::ofstream(settings, std::ios::binary) << "[settings]\nOn=100\n";
    const std::string hex = (folder / "f.hex").string();
    std::ofstream(hex, std::ios::binary) << ":0300300002337A1E\n:00000001FF\n";
    const std::string image = (folder / "image.bin").string();
    std::ofstream(image, std::ios::binary) << "old image";
    // Never created: a trace refused before "read --save" must also keep the save from happening,
    // which is checked after the loop.
    const std::string saved = (folder / "saved.ini").string();  // not there yet
    const std::string twin = (folder / "twin.txt").string();
    std::ofstream(twin, std::ios::binary) << "twin";
    // The second name gives the file two links; a trace on such a file is expected to be refused
    // on POSIX.
    fs::create_hard_link(twin, folder / "twin2.txt");
#ifndef _WIN32
    const std::string fifo = (folder / "fifo.jsonl").string();
    // ASSERT rather than EXPECT, because the cases below name this FIFO as a station log and would
    // be meaningless without it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
#endif
    // Most cases share this bench; the ones that start with "--simulate=" + bench spell it out
    // only to vary the form of the option.
    const std::string sim = "--simulate=" + bench;
    // The text in "mentions" only has to occur somewhere on standard error, so a case may give a
    // whole path, a file name or a line number.
    const struct {
        std::vector<std::string> args;
        std::string mentions;
    } cases[] = {
#ifndef _WIN32
        {{"--simulate", "--trace", "/dev/full", "list"}, "/dev/full"},
#endif
        {{"--simulate=" + bench, "--trace", bench, "list"}, bench},
        {{"--simulate=" + bench, "--trace=" + (folder / "." / "bench.ini").string(), "list"},
         "bench.ini"},
        {{sim, "--trace", settings, "--yes", "send", settings}, settings},
        {{sim, "--trace", settings, "verify", (folder / "." / "s.ini").string()}, settings},
        {{sim, "--trace", hex, "hex", hex}, hex},
        {{sim, "--trace", hex, "--yes", "flash", hex}, hex},
        {{sim, "--trace", image, "hex", hex, "--bin", image}, image},
        {{sim, "--trace", image, "hex", hex, "--bin=" + image}, image},
        {{sim, "--trace", saved, "read", "--save", saved}, saved},
        {{sim, "--trace=" + saved, "read", "--save=" + saved}, saved},
#ifndef _WIN32
        // Wine gives every file one link, so the twin shows on POSIX only.
        {{sim, "--trace", twin, "list"}, twin},
#endif
    // The station log only in a regular file: a device or a FIFO would
    // swallow the records.
#ifdef _WIN32
        {{sim, "--yes", "provision", "--calibrate", "--log", "NUL"},
         "NUL lässt sich nicht schreiben: ist keine gewöhnliche Datei"},
#else
        {{sim, "--yes", "provision", "--calibrate", "--log", "/dev/null"},
         "/dev/null lässt sich nicht schreiben: ist keine gewöhnliche Datei"},
        {{sim, "--yes", "provision", "--calibrate", "--log", "/dev/full"},
         "/dev/full lässt sich nicht schreiben: ist keine gewöhnliche Datei"},
        {{sim, "--yes", "provision", "--calibrate", "--log", fifo},
         "fifo.jsonl lässt sich nicht schreiben: ist keine gewöhnliche Datei"},
#endif
        {{"--simulate=" + (folder / "typo.ini").string(), "list"}, "Zeile 2"},
        {{"--simulate=" + folder.string(), "list"}, folder.string()},
#ifndef _WIN32
        {{"--simulate=/dev/zero", "list"}, "/dev/zero"},
#endif
    };
    // Cases run one after another on the same files, so a case that wrongly emptied a file could
    // also spoil the cases after it; the checks after the loop catch that.
    for (const auto& c : cases) {
        const CliRun run = Cli(c.args);
        // The first two arguments are enough to tell the cases apart in a failure message.
        EXPECT_EQ(run.status, kExitFile) << c.args[0] << " " << c.args[1] << "\n" << run.err;
        EXPECT_NE(run.err.find(c.mentions), std::string::npos) << run.err;
    }
    // Each run was refused before it opened a trace, log or output, so none of the files may have
    // lost bytes.
    EXPECT_EQ(ReadWholeFile(bench), "; mine\n[adapter1]\n[device1]\n");
    EXPECT_EQ(ReadWholeFile(settings), "[settings]\nOn=100\n");
    EXPECT_EQ(ReadWholeFile(hex), ":0300300002337A1E\n:00000001FF\n");
    EXPECT_EQ(ReadWholeFile(image), "old image");
    // Both "read --save" cases were refused, so the save target must still not exist.
    EXPECT_FALSE(fs::exists(saved));
#ifndef _WIN32
    EXPECT_EQ(ReadWholeFile(twin), "twin");
#endif
}

// Language names are compared without case; an unknown or malformed one falls back to German and
// is reported on exactly one line of standard error, while an empty one is a usage error.
TEST_F(CliRunFiles, TheLanguageIsMatchedWithoutCaseAndAMissingOneSaidOnce) {
    // "EN" in capitals must still pick the English catalog, without any complaint on standard
    // error.
    const CliRun english = Cli({"--lang", "EN", "--simulate", "list"});
    EXPECT_EQ(english.status, kExitOk);
    EXPECT_EQ(english.err, "");
    EXPECT_NE(english.out.find("Search"), std::string::npos) << english.out;

    // An unknown language does not stop the run: status stays OK and the output is German.
    const CliRun unknown = Cli({"--lang=xx", "--simulate", "list"});
    EXPECT_EQ(unknown.status, kExitOk);
    EXPECT_NE(unknown.out.find("Suche Ports"), std::string::npos) << unknown.out;
    // Counting newlines proves the complaint is said once, not once per message.
    EXPECT_EQ(std::count(unknown.err.begin(), unknown.err.end(), '\n'), 1) << unknown.err;
    EXPECT_NE(unknown.err.find("xx"), std::string::npos) << unknown.err;

    // A territory without a catalog of its own speaks its language, silently;
    // what is no language at all gives German, and says so.
    for (const char* territory : {"en_GB", "en_US.UTF-8"}) {
        // A territory or an encoding suffix after the language is dropped silently, so both forms
        // give English.
        const CliRun run = Cli({"--lang", territory, "--simulate", "list"});
        EXPECT_EQ(run.err, "") << territory;
        EXPECT_NE(run.out.find("Search"), std::string::npos) << run.out;
    }
    // Names with a slash are treated as no language at all: German output and one line naming what
    // was given.
    for (const char* nonsense : {"x/y", "../etc/passwd"}) {
        const CliRun run = Cli({"--lang", nonsense, "--simulate", "list"});
        EXPECT_NE(run.out.find("Suche Ports"), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(nonsense), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    // An empty value is not a fallback case but a usage error.
    EXPECT_EQ(Cli({"--lang=", "--simulate", "list"}).status, kExitUsage);
}

// ---- Settings files from other programs, and files the user may not replace ----

// Text in UTF-16 with its byte-order mark, from UTF-8.
std::string Utf16(const std::u16string& text, bool bigEndian) {
    // The byte-order mark comes first: FE FF for big-endian, FF FE for little-endian.
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    // Each 16-bit unit is split into two bytes in the chosen order; for example 'Ü' (0x00DC)
    // becomes DC 00 little-endian and 00 DC big-endian.
    for (char16_t u : text) {
        const char high = static_cast<char>(u >> 8);
        const char low = static_cast<char>(u & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    }
    return out;
}

// Like the fixture above, but it also removes what an earlier run left, and it can read the
// device's cells back from the bench file after a run.
class CliSettingsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("zaz_cli_settings_" + std::to_string(::getpid()));
        // Clearing first means a folder left by a crashed earlier run cannot change the file count
        // checked in the image test.
        fs::remove_all(folder);
        fs::create_directories(folder);
        bench = path("bench.ini");
        std::ofstream(bench) << "[adapter1]\n[device1]\n";
    }
    void TearDown() override { fs::remove_all(folder); }
    // Every file a test creates goes into the fixture's folder.
    std::string path(const std::string& name) const { return (folder / name).string(); }
    // The device's cells as the bench file keeps them after the run.
    std::array<std::uint8_t, 256> cells() const {
        // The runs keep the device's cells in the bench file, so loading that file is how the test
        // sees what a run wrote.
        BenchConfig config;
        std::string error;
        EXPECT_TRUE(LoadBenchFile(bench, config, error)) << error;
        // at(0) throws instead of reading past an empty adapter list, so a bench without an
        // adapter stops the test.
        return config.adapters.at(0).device->cells;
    }

    fs::path folder;
    std::string bench;
};

// Each case writes one settings file, sends it to a freshly reset bench device and checks status,
// output, cells and that the file itself is untouched; then verify must agree with the send.
TEST_F(CliSettingsFiles, SendTakesWhatTheFileSaysOrRefusesIt) {
    const std::string body =
        "[settings]\r\nOn=22\r\nOff=40\r\nFlashTime=10\r\nLED1Bright=1\r\n"
        "LED2Bright=1\r\nLED3Bright=1\r\n";
    // Widening each char to one UTF-16 unit is correct only because the body is plain ASCII;
    // umlauts are added in the u"" literals below instead.
    const std::u16string body16(body.begin(), body.end());
    // "line" and "notLine" are searched in standard output and standard error together.
    const struct {
        const char* name;
        std::string bytes;
        int status;
        std::string line;     // must appear
        std::string notLine;  // must not appear
        // The failure cases expect 120 here, which is the default device's value, so a refused
        // file must leave cell 6 as it was.
        int on;               // cell 6 afterwards
        // Cells 1 and 2 form one big-endian number: 4460 is 0x116C, so cell 1 holds 0x11 and cell
        // 2 holds 0x6C.
        int dynTime;          // cells 1 and 2 afterwards; -1: as the bench had it
        // When given: the only cells of the record that the send may change.
        std::optional<std::vector<std::size_t>> onlyChanged = std::nullopt;
    } cases[] = {
        {"UTF-16 LE", Utf16(body16 + u"Legend=Tuer\r\n", false), kExitOk, "übertragen!", "", 22,
         -1},
        {"UTF-16 LE umlauts", Utf16(body16 + u"Legend=Tür Ω\r\n", false), kExitOk, "übertragen!",
         "", 22, -1},
        {"UTF-16 BE", Utf16(body16 + u"Legend=Tuer\r\n", true), kExitOk, "übertragen!", "", 22, -1},
        {"UTF-16 BE umlauts", Utf16(u"[Über]\r\n" + body16 + u"Legend=Grüße\r\n", true), kExitOk,
         "übertragen!", "", 22, -1},
        {"long numbers",
         "[settings]\nOn=0000000000000020\nOff=40\nDynTime=70000\nLED2Logic=256\n"
         "FlashTime=10\nLED1Bright=1\nLED2Bright=1\nLED3Bright=1\n",
         kExitOk, "DynTime: 70000 aus der Datei wird als 4460 gesendet.", "On: ", 20, 4460},
        {"256 in a byte", "[settings]\nOn=22\nOff=40\nLED2Logic=256\nFlashTime=10\n", kExitOk,
         "LED2Logic: 256 aus der Datei wird als 0 gesendet.", "", 22, -1},
        // A file with some keys changes only those; the rules see the device's
        // values for the others (On stays 1 % below the file's Off).
        {"one key", "[settings]\nFlashTime=100\n", kExitOk,
         "Nicht in der Datei, das Gerät behält: Output, DynTime, LED1Logic, LED2Logic, "
         "LED3Logic, On, Off, Vibration, LED1Bright, LED2Bright, LED3Bright, LG1, LG2, Reaction",
         "aus der Datei", 120, 150, std::vector<std::size_t>{12}},
        {"a kept key the rules change", "[settings]\nOff=100\nLegend=nur Off\n", kExitOk,
         "On: 120 des Geräts wird als 98 gesendet.", "aus der Datei", 98, 150,
         std::vector<std::size_t>{6, 7}},
        {"section alone", "[settings]\n", kExitFile, "nennt keinen Schlüssel der Einstellungen",
         "übertragen!", 120, -1},
        {"only version and legend", "[settings]\nVersion=540\nLegend=leer\n", kExitFile,
         "nennt keinen Schlüssel der Einstellungen", "übertragen!", 120, -1},
        {"no integer", "[settings]\nOn=22\nFlashTime=1oo\n", kExitFile,
         "der Wert von FlashTime ist keine ganze Zahl.", "übertragen!", 120, -1},
        {"empty value", "[settings]\nOn=\n", kExitFile, "der Wert von On ist keine ganze Zahl.",
         "übertragen!", 120, -1},
        {"beyond 64 bits", "[settings]\nLG1=99999999999999999999\n", kExitFile,
         "der Wert von LG1 ist keine ganze Zahl.", "übertragen!", 120, -1},
        {"no section", "[other]\nOn=22\n", kExitFile, "enthält keine Einstellungen", "übertragen!",
         120, -1},
        {"empty", "", kExitFile, "enthält keine Einstellungen", "übertragen!", 120, -1},
        {"UTF-16 broken", Utf16(body16, false) + "x", kExitFile, "kein gültiges UTF-16",
         "übertragen!", 120, -1},
        {"NUL bytes", std::string("[settings]\nOn=22\n\0\0", 18), kExitFile, "Nullbytes",
         "übertragen!", 120, -1},
    };
    // Every case starts from the same device, so a case cannot pass only because an earlier case
    // left its values behind.
    for (const auto& c : cases) {
        // Truncating the bench file resets the device to its default cells.
        std::ofstream(bench, std::ios::trunc) << "[adapter1]\n[device1]\n";
        // Taken before the send, so onlyChanged can compare each cell to its earlier value.
        const auto before = cells();
        const std::string file = path("s.ini");
        // Binary mode keeps UTF-16 bytes, CR LF pairs and the NUL bytes exactly as the case gives
        // them.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        const CliRun run = Cli({"--lang=de", "--simulate=" + bench, "--yes", "send", file});
        // Warnings and errors may go to either stream, so both are searched at once.
        const std::string all = run.out + run.err;
        EXPECT_EQ(run.status, c.status) << c.name << "\n" << all;
        EXPECT_NE(all.find(c.line), std::string::npos) << c.name << "\n" << all;
        if (!c.notLine.empty()) {
            EXPECT_EQ(all.find(c.notLine), std::string::npos) << c.name << "\n" << all;
        }
        const auto device = cells();
        EXPECT_EQ(device[6], c.on) << c.name;
        if (c.dynTime >= 0) {
            EXPECT_EQ(device[1] * 256 + device[2], c.dynTime) << c.name;
        }
        // For "one key" only cell 12 may differ; every other cell of the record must keep its
        // value from before the send.
        if (c.onlyChanged) {
            // Only cells below SettingsRecord::kSize belong to the record, so cells beyond it are
            // not checked here.
            for (std::size_t i = 0; i < SettingsRecord::kSize; ++i) {
                if (std::ranges::find(*c.onlyChanged, i) != c.onlyChanged->end()) continue;
                EXPECT_EQ(device[i], before[i]) << c.name << ": cell " << i;
            }
        }
        // Checked byte for byte, so a UTF-16 file with a BOM must come back with the same
        // encoding.
        EXPECT_EQ(ReadWholeFile(file), c.bytes) << c.name;  // the file is never changed by sending
        // A file that was sent verifies; one that cannot be sent cannot be verified.
        const CliRun verify = Cli({"--lang=de", "--simulate=" + bench, "verify", file});
        // A file send accepted must also verify as equal; a refused file must be refused by verify
        // with the file status too.
        EXPECT_EQ(verify.status, c.status == kExitOk ? kExitOk : kExitFile)
            << c.name << "\n"
            << verify.out << verify.err;
    }
}

// "read --save" keeps a file's encoding and foreign lines, refuses a file with a second name and a
// file it may not write, and leaves each refused file as it was.
TEST_F(CliSettingsFiles, ReadSaveKeepsEncodingAndNeverSplitsOrOverridesAFile) {
    // A UTF-16 file takes the device's settings and stays UTF-16 with its
    // foreign lines.
    const std::string file16 = path("u.ini");
    // Little-endian UTF-16 with a comment line that is not a setting and an old On of 3, which the
    // save must replace.
    std::ofstream(file16, std::ios::binary)
        << Utf16(u"; Prüfplatz\r\n[settings]\r\nOn=3\r\n", false);
    CliRun run = Cli({"--lang=de", "--simulate=" + bench, "read", "--save", file16});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    const std::string saved = ReadWholeFile(file16);
    // The device's On of 120 replaces 3, while the comment, the section, CR LF and the
    // little-endian encoding stay.
    EXPECT_TRUE(saved.starts_with(Utf16(u"; Prüfplatz\r\n[settings]\r\nOn=120\r\n", false)));
    // substr(2) drops the byte-order mark, so the search finds "Legend=" inside the body rather
    // than needing a second mark.
    EXPECT_NE(saved.find(Utf16(u"Legend=", false).substr(2)), std::string::npos);

    // A file with a second name is refused: both names keep the old text.
    const std::string old = "[settings]\r\nOn=5\r\n";
    // A CR LF text, so an unchanged file is easy to tell from one the program rewrote.
    std::ofstream(path("a.ini"), std::ios::binary) << old;
    // After this, a.ini and b.ini are two names of one file.
    fs::create_hard_link(path("a.ini"), path("b.ini"));
    run = Cli({"--lang=de", "--simulate=" + bench, "read", "--save", path("a.ini")});
    EXPECT_EQ(run.status, kExitFile);
    // The message names the path it refused, followed by its reason.
    EXPECT_NE(run.err.find("nach " + path("a.ini") + " kann nicht geschrieben werden: "),
              std::string::npos)
        << run.err;
    // Both names must still show the old text, because they are the same file.
    EXPECT_EQ(ReadWholeFile(path("a.ini")), old);
    // Still one file: a save by renaming a new file over a.ini would have split the two names.
    EXPECT_TRUE(fs::equivalent(path("a.ini"), path("b.ini")));

#ifndef _WIN32
    // A read-only file in a folder anyone may write: the save runs as
    // "nobody" (root may write anything), the file stays as it was.
    std::ofstream(path("ro.ini"), std::ios::binary) << old;
    ::chmod(path("ro.ini").c_str(), 0444);
    ::chmod(folder.c_str(), 0777);
    ::chmod(bench.c_str(), 0666);
    // Inode, owner and mode are kept so the check after the run can prove the file was neither
    // replaced nor changed in its attributes, even though the writable folder would let a rename
    // succeed.
    struct stat before {};
    ASSERT_EQ(::stat(path("ro.ini").c_str(), &before), 0);
    // EXPECT_EXIT runs the block in a child process, so the change of user applies only there;
    // exit 99 makes a failed change show up as a wrong status.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(99);
            const CliRun refused =
                Cli({"--lang=de", "--simulate=" + bench, "read", "--save", path("ro.ini")});
            std::fputs(refused.err.c_str(), stderr);
            _exit(refused.status);
        },
        ::testing::ExitedWithCode(kExitFile), "ro.ini kann nicht geschrieben werden: ");
    // Same inode means the file was not replaced by a new one under its name.
    struct stat after {};
    ASSERT_EQ(::stat(path("ro.ini").c_str(), &after), 0);
    EXPECT_EQ(ReadWholeFile(path("ro.ini")), old);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_mode, before.st_mode);
#endif
}

// ---- Firmware files and output files ----

TEST_F(CliSettingsFiles, OnlyRegularFilesAreReadAsFirmware) {
    // A folder with a firmware name, for the "ist ein Ordner" case.
    fs::create_directories(path("dir.hex"));
#ifndef _WIN32
    // Opening a FIFO to read would wait for a writer, so it has to be refused before it is opened.
    ASSERT_EQ(::mkfifo(path("fifo.hex").c_str(), 0600), 0);
#endif
    // Each file is tried with both commands that read firmware.
    const struct {
        std::string file;
        std::string reason;
    } cases[] = {
#ifdef _WIN32
        {"NUL", "ist keine gewöhnliche Datei"},
#else
        {path("fifo.hex"), "ist keine gewöhnliche Datei"},  // would wait for a writer
        {"/dev/null", "ist keine gewöhnliche Datei"},
#endif
        {path("dir.hex"), "ist ein Ordner"},
    };
    for (const auto& c : cases) {
        // Both commands must refuse in the same way, with the same wording.
        for (const char* command : {"hex", "flash"}) {
            const CliRun run = Cli({"--lang=de", "--simulate=" + bench, "--yes", command, c.file});
            EXPECT_EQ(run.status, kExitFile) << command << " " << c.file << "\n" << run.err;
            // The message gives the path exactly as it was passed, followed by the reason.
            EXPECT_NE(run.err.find("kann Datei nicht öffnen: " + c.file + ": " + c.reason),
                      std::string::npos)
                << run.err;
        }
    }
}

// With the file size limited the write of out.bin stops short, and with a second name the file is
// refused; in both cases the old file stays, and only a normal run replaces it with the full
// image.
TEST_F(CliSettingsFiles, HexBinWritesTheWholeImageOrLeavesTheOldFile) {
    const std::string hex = path("ok.hex");
    std::ofstream(hex) << ":0300300002337A1E\n:00000001FF\n";
    const std::string out = path("out.bin");
    std::ofstream(out) << "old image";

#ifndef _WIN32
    // A file size limit stands in for a full disk: the write stops short.
    rlimit saved{};
    // The old limit is kept so it can be restored right after the one run.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going past RLIMIT_FSIZE would otherwise end the test process with SIGXFSZ; ignored, the
    // write fails with an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // 8192 bytes is half of the 16384-byte image checked below, so the write must stop partway.
    small.rlim_cur = 8192;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit is only lowered around this run, so the later runs and the file checks are not
    // affected.
    const CliRun full = Cli({"--lang=de", "hex", hex, "--bin", out});
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(full.status, kExitFile);
    EXPECT_NE(full.err.find("kann Datei " + out + " nicht schreiben: "), std::string::npos)
        << full.err;
    EXPECT_EQ(ReadWholeFile(out), "old image");
#endif

    // A file with a second name is refused the same way.
    fs::create_hard_link(out, path("twin.bin"));
    // The hard link made just before gives out.bin a second name, so this run must be refused.
    const CliRun linked = Cli({"--lang=de", "hex", hex, "--bin", out});
    EXPECT_EQ(linked.status, kExitFile);
    EXPECT_EQ(ReadWholeFile(out), "old image");
    // Without the second name, the next run may replace out.bin.
    fs::remove(path("twin.bin"));

    // The folder then holds bench.ini, ok.hex and out.bin, the three entries counted below, so no
    // temporary file may remain.
    const CliRun ok = Cli({"--lang=de", "hex", hex, "--bin", out});
    EXPECT_EQ(ok.status, kExitOk) << ok.err;
    const std::string image = ReadWholeFile(out);
    // The image keeps its full size even though the firmware file fills only three bytes.
    ASSERT_EQ(image.size(), 16384u);
    // Those three bytes at 0x30 are the data bytes of the file's single data record.
    EXPECT_EQ(image.substr(0x30, 3), "\x02\x33\x7A");
    // Nothing but the files of the test is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 3);
}

// ---- The simulated bench and runs at the same time ----

TEST_F(CliSettingsFiles, RunsAtTheSameTimeLoseNoWriteOnTheBench) {
    // The comment line and On = 100 are not touched by any run, so they show whether a run's
    // write-back dropped text that another run had written.
    std::ofstream(bench, std::ios::binary) << "; shared\n[adapter1]\n[device1]\nOn = 100\n";
    // Twenty processes, each writing its own cell, so any write lost to a race shows as one wrong
    // cell.
    constexpr int kRuns = 20;
    std::vector<ProgramProcess> runs;
    // Run i writes i + 1 into cell 100 + i; for example, run 0 writes 1 into cell 100.
    for (int i = 0; i < kRuns; ++i) {
        runs.emplace_back(std::vector<std::string>{"--simulate=" + bench, "--yes", "eeprom-write",
                                                   std::to_string(100 + i), std::to_string(i + 1)},
                          ProgramOutput::kFile);
    }
    // Every run must succeed before the bench is read back.
    for (ProgramProcess& run : runs) EXPECT_EQ(run.wait(), kExitOk);
    const auto device = cells();
    // A run that read the bench before another run saved it and then wrote its own copy back would
    // undo that run's cell.
    for (int i = 0; i < kRuns; ++i) EXPECT_EQ(device[100 + i], i + 1) << "cell " << 100 + i;
    // Cell 6 holds On, which no run writes, so it must keep the bench file's 100.
    EXPECT_EQ(device[6], 100);
    EXPECT_TRUE(ReadWholeFile(bench).starts_with("; shared\n[adapter1]\n[device1]\nOn = 100\n"));
}

// The device counts calibrations in cell 254 itself: runs at the same time
// each add theirs, none is lost (the default device starts at 3).
TEST_F(CliSettingsFiles, CalibrationsAtTheSameTimeAreAllCounted) {
    // Each run calibrates, and the device raises cell 254 for each calibration.
    constexpr int kRuns = 20;
    std::vector<ProgramProcess> runs;
    for (int i = 0; i < kRuns; ++i) {
        runs.emplace_back(std::vector<std::string>{"--simulate=" + bench, "--yes", "calibrate"},
                          ProgramOutput::kFile);
    }
    for (ProgramProcess& run : runs) EXPECT_EQ(run.wait(), kExitOk);
    // Default count 3 plus 20 runs gives 23.
    EXPECT_EQ(cells()[254], 3 + kRuns);
}

TEST_F(CliSettingsFiles, AWriteBackPastTheReadLimitIsRefusedWithStatus3) {
    const std::string head = "[adapter1]\n[device1]\n";
    // The size comes to exactly kMaxBenchFileBytes: head, one ";", head.size() + 2 fewer x's than
    // the limit, and "\n".
    const std::string text =
        head + ";" + std::string(kMaxBenchFileBytes - head.size() - 2, 'x') + "\n";
    std::ofstream(bench, std::ios::binary) << text;
    // Writing a cell adds a key line, which would take the file past the size a later run can
    // still read.
    const CliRun run =
        Cli({"--lang=de", "--simulate=" + bench, "--yes", "eeprom-write", "100", "1"});
    EXPECT_EQ(run.status, kExitFile);
    EXPECT_NE(run.err.find("lässt sich nicht mehr lesen"), std::string::npos) << run.err;
    // The refused write-back leaves the file exactly as it was.
    EXPECT_EQ(ReadWholeFile(bench), text);
}

#ifndef _WIN32
// A run that holds the bench and was stopped (Ctrl-Z) makes a writing run
// wait a bounded time, say so once, and end with status 3, or with 128 + N
// when a signal ends the wait; the bench stays as it was.
TEST_F(CliSettingsFiles, AHeldBenchIsAwaitedBoundedAndASignalEndsTheWait) {
    // The child takes the bench's lock and then stops itself, so the lock stays held while the
    // test runs.
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        FileLock lock;
        std::string reason;
        int signal = 0;
        // Exiting instead of stopping makes the WIFSTOPPED check below fail at once.
        if (lock.take(path(".bench.ini.lock"), LockWait{}, reason, signal) != LockOutcome::kTaken) {
            _exit(1);
        }
        ::kill(::getpid(), SIGSTOP);  // as Ctrl-Z leaves it
        _exit(0);
    }
    int stopped = 0;
    // WUNTRACED returns as soon as the child stops, which is after it took the lock.
    ASSERT_EQ(::waitpid(holder, &stopped, WUNTRACED), holder);
    ASSERT_TRUE(WIFSTOPPED(stopped));
    // Every run in this test is refused or stopped, so the bench must keep this text throughout.
    const std::string before = ReadWholeFile(bench);

    // 1300 ms makes the timed-out case finish quickly.
    SetEnvironmentValue("ZAZODUR_TEST_LOCK_WAIT_MS", "1300");
    const CliRun timedOut =
        Cli({"--lang=de", "--simulate=" + bench, "--yes", "eeprom-write", "100", "1"});
    EXPECT_EQ(timedOut.status, kExitFile);
    // The message names the process that holds the bench.
    EXPECT_NE(timedOut.err.find("Ein anderer Lauf (Prozess " + std::to_string(holder) +
                                ") hält den Prüfplatz"),
              std::string::npos)
        << timedOut.err;
    EXPECT_NE(timedOut.err.find("nicht in die Prüfplatzdatei geschrieben"), std::string::npos)
        << timedOut.err;

    // A bound past what the wall clock holds waits as a long one does.
    for (const char* bound : {"20000", "9223372036855"}) {
        // 9223372036855 ms is just over 2^63 ns, so this bound cannot be held as a signed 64-bit
        // count of nanoseconds.
        SetEnvironmentValue("ZAZODUR_TEST_LOCK_WAIT_MS", bound);
        // 300 ms is far below both bounds, so only the noted stop can end the wait.
        std::thread signal([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            NoteStopSignalForTest(SIGTERM);
        });
        const CliRun stopped2 =
            Cli({"--lang=de", "--simulate=" + bench, "--yes", "eeprom-write", "100", "1"});
        // Joined before the checks, so the thread is finished whatever they show.
        signal.join();
        // A signal ends the wait with 128 + SIGTERM, not with the file status.
        EXPECT_EQ(stopped2.status, 128 + SIGTERM) << bound;
        EXPECT_NE(stopped2.err.find("durch ein Signal beendet"), std::string::npos) << bound << "\n"
                                                                                    << stopped2.err;
        EXPECT_EQ(ReadWholeFile(bench), before);
    }
    RemoveEnvironmentValue("ZAZODUR_TEST_LOCK_WAIT_MS");

    // A child of provision waits for the bench the same way, and the stop its
    // parent passes on ends that wait as well.
    SetEnvironmentValue("ZAZODUR_TEST_LOCK_WAIT_MS", "20000");
    // One second leaves provision time to start the child that then waits for the bench.
    std::thread lineSignal([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        NoteStopSignalForTest(SIGTERM);
    });
    const CliRun line = Cli({"--lang=de", "--simulate=" + bench, "--yes", "provision",
                             "--calibrate", "--log", path("held.jsonl")});
    lineSignal.join();
    // The noted stop is cleared so that later tests in this process do not see it.
    NoteStopSignalForTest(0);  // the stop belongs to this run only
    RemoveEnvironmentValue("ZAZODUR_TEST_LOCK_WAIT_MS");
    EXPECT_EQ(line.status, 128 + SIGTERM) << line.err;
    // The stop came during the work, so the run must not report it as coming after the work's end.
    EXPECT_EQ(line.err.find("nach dem Ende der Arbeit"), std::string::npos) << line.err;
    EXPECT_EQ(ReadWholeFile(bench), before);

    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
}

// The bench lies in a folder with no write permission, so the write-back cannot save and the run
// must say the change stays unsaved and end with status 3.
TEST_F(CliSettingsFiles, AWriteBackThatFailsEndsWithStatus3) {
    fs::create_directories(path("ro"));
    // Kept apart from the fixture's bench so only this file's folder is made read-only.
    const std::string roBench = path("ro/b.ini");
    std::ofstream(roBench) << "[adapter1]\n[device1]\n";
    ::chmod(path("ro").c_str(), 0555);
    ::chmod(folder.c_str(), 0755);
    // Runs in a child as "nobody" when the test is root, because root could write into the
    // read-only folder anyway.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(99);
            const CliRun run =
                Cli({"--lang=de", "--simulate=" + roBench, "--yes", "eeprom-write", "100", "1"});
            std::fputs(run.err.c_str(), stderr);
            _exit(run.status);
        },
        ::testing::ExitedWithCode(kExitFile), "bleibt ungesichert");
    ::chmod(path("ro").c_str(), 0755);
    // The folder got its write permission back just before, so TearDown can remove it; the bench
    // text must be unchanged.
    EXPECT_EQ(ReadWholeFile(roBench), "[adapter1]\n[device1]\n");
}
#endif

}  // namespace
}  // namespace zaz::cli
