// zazodur-cli as its own process, started as a shell starts it: names with
// umlauts reach the files they name (on Windows through the UTF-16 command
// line), and what reaches a file is the same bytes on every system.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cli/exit_codes.h"
#include "core/files/utf8_path.h"
#include "tests/cli/program_process.h"
#include "tests/common/test_files.h"

namespace zaz::cli {
namespace {

namespace fs = std::filesystem;

class CliProcess : public ::testing::Test {
protected:
    void SetUp() override {
        // This process's temporary folder is its own (tests/common).
        folder = test::OwnTemporaryFolder() / "cli_process";
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    // The UTF-8 name of `name` (UTF-8) in the test's folder.
    std::string path(const std::string& name) const { return PathToUtf8(folder) + "/" + name; }

    fs::path folder;
};

TEST_F(CliProcess, NamesWithUmlautsReachTheirFiles) {
    const std::string hex = path("Größe ä.hex");
    const std::string bin = path("Abbild Ä€.bin");
    std::ofstream(PathFromUtf8(hex)) << ":0300300002337A1E\n:00000001FF\n";
    const ProgramRun run = RunProgramProcess({"--lang=de", "hex", hex, "--bin", bin});
    EXPECT_EQ(run.status, kExitOk) << run.err;
    EXPECT_NE(run.out.find("Datei " + hex + ": hex2bin 0\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Abbild (16384 Bytes) in " + bin + " geschrieben\n"), std::string::npos)
        << run.out;
    ASSERT_TRUE(fs::exists(PathFromUtf8(bin)));
    EXPECT_EQ(fs::file_size(PathFromUtf8(bin)), 16384u);

    const std::string bench = path("Prüfplatz.ini");
    std::ofstream(PathFromUtf8(bench)) << "[adapter1]\n[device1]\n";
    const std::string saved = path("Gerät Nr. 1.ini");
    const ProgramRun read =
        RunProgramProcess({"--lang=de", "--simulate=" + bench, "read", "--save", saved});
    EXPECT_EQ(read.status, kExitOk) << read.err;
    const std::string text = zaz::test::ReadWholeFile(saved);
    EXPECT_NE(text.find("[settings]"), std::string::npos) << text;
}

// Lines end in LF alone, as the program writes them: no CR is added on the
// way to a file, so output compares equal across systems.
TEST_F(CliProcess, OutputIntoAFileKeepsTheProgramsBytes) {
    const ProgramRun run = RunProgramProcess({"--lang=de", "--simulate", "list"});
    EXPECT_EQ(run.status, kExitOk) << run.err;
    EXPECT_EQ(run.out,
              "------ Suche Ports ------\n1 Ports gefunden:\n1. port-ID: 3141592653\n"
              "-----------------------------------\n");
    EXPECT_EQ(run.err, "");
}

// Empty input (NUL on Windows, /dev/null elsewhere) is a device, but no
// terminal: the question before a send cannot be answered there.
TEST_F(CliProcess, InputFromTheNullDeviceAsksForYes) {
    const std::string settings = path("send.ini");
    std::ofstream(PathFromUtf8(settings)) << "[settings]\nOn=100\n";
    const ProgramRun run = RunProgramProcess({"--lang=de", "--simulate", "send", settings});
    EXPECT_EQ(run.status, kExitUsage) << run.out << run.err;
    EXPECT_NE(run.err.find("Mit --yes bestätigen."), std::string::npos) << run.err;
}

// "2>&1": an error line reaches the one file once, not once per stream.
TEST_F(CliProcess, AnErrorLineIsWrittenOnceWhenBothStreamsShareAFile) {
    const std::string both = path("both.txt");
    {
        ProgramProcess run({"--lang=de", "hex", path("fehlt.hex")}, ProgramOutput::kMerged, both);
        EXPECT_EQ(run.wait(), kExitFile);
    }
    const std::string text = zaz::test::ReadWholeFile(both);
    const std::string line = "Fehler: kann Datei nicht öffnen: " + path("fehlt.hex");
    ASSERT_NE(text.find(line), std::string::npos) << text;
    EXPECT_EQ(text.find(line), text.rfind(line)) << text;
}

}  // namespace
}  // namespace zaz::cli
