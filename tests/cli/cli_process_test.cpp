// zazodur-cli as its own process, started as a shell starts it: names with
// umlauts reach the files they name (on Windows through the UTF-16 command
// line), and what reaches a file is the same bytes on every system.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <filesystem>
#include <fstream>
#include <string>

#include "cli/exit_codes.h"
#include "core/platform/utf8_path.h"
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

#ifndef _WIN32
// A closed standard output (">&-") stays closed for the program: a file it
// opens (the trace) never takes its place, and its lines fail as writes.
TEST_F(CliProcess, AClosedStandardOutputIsAWriteErrorWithOrWithoutATrace) {
    const std::string bench = path("bench.ini");
    std::ofstream(PathFromUtf8(bench)) << "[adapter1]\n[device1]\n";
    const std::string trace = path("trace.txt");
    for (const bool traced : {false, true}) {
        SCOPED_TRACE(traced ? "with --trace" : "without --trace");
        std::vector<std::string> args = {"--lang=de", "--simulate=" + bench, "connect"};
        if (traced) args.insert(args.begin(), {"--trace", trace});
        const std::string err = path("err.txt");
        {
            ProgramProcess run(args, ProgramOutput::kClosed, {}, err);
            EXPECT_EQ(run.wait(), kExitFile);
        }
        EXPECT_NE(zaz::test::ReadWholeFile(err).find(
                      "Fehler: die Standardausgabe lässt sich nicht schreiben."),
                  std::string::npos)
            << zaz::test::ReadWholeFile(err);
        if (traced) {
            const std::string text = zaz::test::ReadWholeFile(trace);
            EXPECT_NE(text.find(" open "), std::string::npos) << text;
            EXPECT_EQ(text.find("verbunden"), std::string::npos) << text;
        }
    }
}

// A write past the file size limit ("ulimit -f") fails as on a full disk
// instead of killing the program: the trace stops with its message while
// the flash goes on to its end; a saved file or image stays as it was.
TEST_F(CliProcess, AFileSizeLimitIsAWriteErrorNotADeath) {
    const std::string bench = path("bench.ini");
    std::ofstream(PathFromUtf8(bench)) << "[adapter1]\n[device1]\n";
    const std::string hex = path("f.hex");
    {
        std::ofstream file(PathFromUtf8(hex), std::ios::binary);
        file << ":0300300002337A1E\n:00000001FF\n";
    }
    const std::string saved = path("saved.ini");
    std::ofstream(PathFromUtf8(saved)) << "old";
    const std::string image = path("image.bin");
    std::ofstream(PathFromUtf8(image)) << "old";
    const std::string trace = path("trace.txt");
    const struct {
        std::vector<std::string> args;
        rlim_t limit;
        std::string said;  // on standard error, a file under the same limit
    } cases[] = {
        {{"--simulate=" + bench, "--trace", trace, "--yes", "flash", hex},
         1024,
         "Die Trace-Datei " + trace + " kann nicht geschrieben werden."},
        // The settings file is larger than what standard error takes here.
        {{"--simulate=" + bench, "read", "--save", saved}, 200, ""},
        {{"hex", hex, "--bin", image}, 4096, "kann Datei " + image + " nicht schreiben"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "--lang=de");
        const std::string err = path("err.txt");
        rlimit saved{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        small.rlim_cur = c.limit;
        int status = -1;
        {
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
            ProgramProcess run(args, ProgramOutput::kFile, {}, err);
            ::setrlimit(RLIMIT_FSIZE, &saved);  // the child keeps its own
            status = run.wait();
        }
        const std::string said = zaz::test::ReadWholeFile(err);
        EXPECT_EQ(status, kExitFile) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
    // The flash went on: the bench's device counted the update.
    EXPECT_NE(zaz::test::ReadWholeFile(bench).find("cell.255"), std::string::npos)
        << zaz::test::ReadWholeFile(bench);
    EXPECT_EQ(zaz::test::ReadWholeFile(saved), "old");
    EXPECT_EQ(zaz::test::ReadWholeFile(image), "old");
    // No temporary file is left.
    for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".zaz")) << entry.path();
    }
}
#endif

}  // namespace
}  // namespace zaz::cli
