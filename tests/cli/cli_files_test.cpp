// Files around a command-line run: the bench file, the trace, the language.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/exit_codes.h"
#include "cli/run_cli.h"
#include "tests/cli/cli_run.h"

namespace zaz::cli {
namespace {

namespace fs = std::filesystem;

CliRun Cli(std::vector<std::string> args) { return RunCliArgs(std::move(args)); }

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class CliRunFiles : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("zaz_cli_files_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        bench = (folder / "bench.ini").string();
        std::ofstream(bench) << "; mine\n[adapter1]\n[device1]\n";
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
    std::string bench;
};

TEST_F(CliRunFiles, BadFilesStopTheRunWithStatus3AndSayWhere) {
    std::ofstream((folder / "typo.ini").string()) << "[adapter1]\nbusy yes\n";
    const struct {
        std::vector<std::string> args;
        std::string mentions;
    } cases[] = {
        {{"--simulate", "--trace", "/dev/full", "list"}, "/dev/full"},
        {{"--simulate=" + bench, "--trace", bench, "list"}, bench},
        {{"--simulate=" + bench, "--trace=" + (folder / "." / "bench.ini").string(), "list"},
         "bench.ini"},
        {{"--simulate=" + (folder / "typo.ini").string(), "list"}, "Zeile 2"},
        {{"--simulate=" + folder.string(), "list"}, folder.string()},
        {{"--simulate=/dev/zero", "list"}, "/dev/zero"},
    };
    for (const auto& c : cases) {
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.status, kExitFile) << c.args[0] << " " << c.args[1] << "\n" << run.err;
        EXPECT_NE(run.err.find(c.mentions), std::string::npos) << run.err;
    }
    EXPECT_EQ(Slurp(bench), "; mine\n[adapter1]\n[device1]\n");
}

TEST_F(CliRunFiles, TheLanguageIsMatchedWithoutCaseAndAMissingOneSaidOnce) {
    const CliRun english = Cli({"--lang", "EN", "--simulate", "list"});
    EXPECT_EQ(english.status, kExitOk);
    EXPECT_EQ(english.err, "");
    EXPECT_NE(english.out.find("Search"), std::string::npos) << english.out;

    const CliRun unknown = Cli({"--lang=xx", "--simulate", "list"});
    EXPECT_EQ(unknown.status, kExitOk);
    EXPECT_NE(unknown.out.find("Suche Ports"), std::string::npos) << unknown.out;
    EXPECT_EQ(std::count(unknown.err.begin(), unknown.err.end(), '\n'), 1) << unknown.err;
    EXPECT_NE(unknown.err.find("xx"), std::string::npos) << unknown.err;
}

}  // namespace
}  // namespace zaz::cli
