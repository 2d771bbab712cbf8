// The command line's manners: help for each command, suggestions for typing
// mistakes, "--", options after the command, and a standard output that
// must take what is written to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/exit_codes.h"
#include "cli/suggest.h"
#include "core/platform/utf8_path.h"
#include "tests/cli/cli_run.h"
#include "tests/cli/program_process.h"

namespace zaz::cli {
namespace {

// True when part occurs anywhere in text.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Runs the program once for each argument list, then checks the exit status and that each stream
// contains its fragment.
TEST(CliConventions, Table) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* outHas;  // "" : standard output stays empty; null: not checked
        const char* errHas;  // "" : standard error stays empty
    };
    // In the "--json" case, the JSON goes to standard output and the plain listing to standard
    // error. After "--", "-missing.hex" is an operand, so the run fails on the missing file;
    // without "--" it is an unknown option. "-- --simulate" makes "--simulate" the command name.
    const Case cases[] = {
        {{"help"}, kExitOk, "Befehle:", ""},
        {{"help", "read"}, kExitOk, "Aufruf: zazodur-cli [OPTIONEN] read [--save FILE]\n", ""},
        {{"read", "--help"}, kExitOk, "Aufruf: zazodur-cli [OPTIONEN] read [--save FILE]\n", ""},
        {{"monitor", "-h"}, kExitOk, "monitor [--count N]\n\ndas Gerät alle 400 ms", ""},
        {{"help", "help"}, kExitOk, "Befehle:", ""},
        {{"help", "reed"}, kExitUsage, "", "Unbekannter Befehl: reed\nMeinten Sie read?\n"},
        {{"help", "read", "send"}, kExitUsage, "", "Falsche Zahl von Argumenten für help."},
        {{"reed"}, kExitUsage, "", "Unbekannter Befehl: reed\nMeinten Sie read?\n"},
        {{"--simulate", "calibrat"}, kExitUsage, "", "Meinten Sie calibrate?\n"},
        {{"frobnicate"}, kExitUsage, "", "Unbekannter Befehl: frobnicate\nAufruf:"},
        {{"--simulat", "list"},
         kExitUsage,
         "",
         "Unbekannte Option: --simulat\nMeinten Sie --simulate?\n"},
        {{"--simulat=x.ini", "list"}, kExitUsage, "", "Meinten Sie --simulate?\n"},
        {{"--simulate", "read", "--sav", "x"},
         kExitUsage,
         "",
         "Unbekannte Option: --sav\nMeinten Sie --save?\n"},
        {{"--simulate", "list", "--stya"}, kExitUsage, "", "Meinten Sie --stay?\n"},
        {{"--simulate", "list", "--frobnicate"},
         kExitUsage,
         "",
         "Unbekannte Option: --frobnicate\nAufruf:"},
        // Global options after the command.
        {{"list", "--simulate"}, kExitOk, "1. port-ID: 3141592653\n", ""},
        {{"list", "--json", "--simulate"},
         kExitOk,
         "\"port_ids\": [\n    3141592653\n  ]",
         "1. port-ID"},
        // "--" ends the options: what follows is an operand, even "-x".
        {{"--simulate", "hex", "--", "-missing.hex"}, kExitFile, nullptr, "-missing.hex"},
        {{"--simulate", "--", "list"}, kExitOk, "1 Ports gefunden:\n", ""},
        {{"--", "--simulate"}, kExitUsage, "", "Unbekannter Befehl: --simulate\n"},
        {{"--simulate", "hex", "-missing.hex"},
         kExitUsage,
         "",
         "Unbekannte Option: -missing.hex\n"},
    };
    for (const Case& c : cases) {
        std::string line;
        // The arguments are joined with blanks only for the failure messages.
        for (const std::string& arg : c.args) line += arg + ' ';
        const CliRun run = RunProgram(c.args);
        EXPECT_EQ(run.status, c.status) << line << run.err;
        // A null outHas skips the check on standard output, and an empty one requires that output
        // to be empty.
        if (c.outHas && *c.outHas) {
            EXPECT_TRUE(Contains(run.out, c.outHas)) << line << "\nout: " << run.out;
        } else if (c.outHas) {
            EXPECT_EQ(run.out, "") << line;
        }
        // errHas has no null form: it is always dereferenced, so every case must give a string.
        if (*c.errHas) {
            EXPECT_TRUE(Contains(run.err, c.errHas)) << line << "\nerr: " << run.err;
        } else {
            EXPECT_EQ(run.err, "") << line;
        }
    }
}

// "reed" is one letter from "read". The swapped pair in "--simualte" still counts as close. "rd"
// is two letters short of "read" and gets no suggestion, and an exact match gets "".
// CommandOptionNames collects the "--" names of a usage text in order, so "FILE [--bin OUT]" gives
// only "--bin".
TEST(CliConventions, SuggestsOnlyWithinASmallDistance) {
    const std::vector<std::string> names{"read", "send", "verify", "--simulate", "--stay"};
    EXPECT_EQ(ClosestName("reed", names), "read");
    EXPECT_EQ(ClosestName("vrify", names), "verify");
    EXPECT_EQ(ClosestName("--simualte", names), "--simulate");  // two letters swapped
    EXPECT_EQ(ClosestName("rd", names), "");                    // two away from a short name
    EXPECT_EQ(ClosestName("read", names), "");                  // nothing to correct
    EXPECT_EQ(ClosestName("xyz", names), "");
    EXPECT_EQ(CommandOptionNames("[--tester ABC] [--date YYYY-MM-DD]"),
              (std::vector<std::string>{"--tester", "--date"}));
    EXPECT_EQ(CommandOptionNames("FILE [--bin OUT]"), std::vector<std::string>{"--bin"});
}

#ifndef _WIN32
// The program runs in this process with /dev/full as its standard output, so every write to it
// fails.
TEST(CliConventions, AFullStandardOutputExits3WithAMessage) {
    const std::vector<std::vector<std::string>> commands = {
        {"--lang=de", "--simulate", "read"},
        {"--lang=de", "--simulate", "list"},
        {"--lang=de", "help", "read"},
        {"--lang=de", "--simulate", "--json", "connect"},
    };
    for (std::vector<std::string> args : commands) {
        // The program path goes first, as argv[0].
        args.insert(args.begin(), ZAZODUR_CLI_PATH);
        std::vector<char*> argv;
        // The argv entries point into the strings of args, which stay unchanged while RunCli runs;
        // the null entry ends the list.
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::ofstream full("/dev/full");
        std::ostringstream err;
        const int status = RunCli(static_cast<int>(args.size()), argv.data(), full, err);
        EXPECT_EQ(status, kExitFile) << args.back();
        EXPECT_TRUE(Contains(err.str(), "die Standardausgabe lässt sich nicht schreiben"))
            << err.str();
    }
}

#endif

// The program itself, its standard output a pipe whose reader is gone: on
// POSIX a write raises SIGPIPE, on Windows it fails; neither may end the
// program silently.
TEST(CliConventions, AClosedPipeExits3WithAMessage) {
    // Standard error goes to a file because standard output is the closed pipe. The inner block
    // has ended the child object before the file is read.
    const std::filesystem::path errFile =
        std::filesystem::temp_directory_path() / "zaz_closed_pipe.err";
    int status = -1;
    {
        ProgramProcess child({"--lang=de", "--simulate", "monitor"}, ProgramOutput::kClosedPipe, {},
                             PathToUtf8(errFile));
        ASSERT_TRUE(child.started());
        status = child.wait();
    }
    // The whole file is read, and the stream is closed before the file is removed.
    std::ifstream in(errFile, std::ios::binary);
    const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::filesystem::remove(errFile);
    EXPECT_EQ(status, kExitFile) << err;
    EXPECT_TRUE(Contains(err, "die Standardausgabe lässt sich nicht schreiben")) << err;
}

}  // namespace
}  // namespace zaz::cli
