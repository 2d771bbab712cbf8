// zazodur-cli run in-process on the simulated bench, in virtual time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "backends/sim/bench_config.h"
#include "backends/sim/sim_ftdi.h"
#include "cli/cli_session.h"
#include "cli/exit_codes.h"
#include "cli/run_cli.h"
#include "tests/cli/cli_run.h"
#include "tests/common/test_files.h"

namespace zaz::cli {
namespace {

using zaz::test::ReadWholeFile;
using zaz::test::TempPath;
using zaz::test::WriteTempFile;

TEST(CliList, DefaultBenchPrintsTheSearchReport) {
    const CliRun run = RunProgram({"--simulate", "list"});
    EXPECT_EQ(run.status, kExitOk);
    // The whole report is compared, so any change to its wording or line order fails this test.
    EXPECT_EQ(run.out,
              "------ Suche Ports ------\n"
              "1 Ports gefunden:\n"
              "1. port-ID: 3141592653\n"
              "-----------------------------------\n");
    EXPECT_EQ(run.err, "");
}

TEST(CliList, NoUsableAdapterExits4) {
    // A dual-channel chip and an adapter open elsewhere: nothing usable.
    const std::string bench =
        WriteTempFile("no_usable.ini", "[adapter1]\ntype = 6\n[adapter2]\nbusy = yes\n");
    // Both adapters of this bench are unusable: one by its chip type, one by being open elsewhere.
    const CliRun run = RunProgram({"--simulate=" + bench, "list"});
    EXPECT_EQ(run.status, kExitNoAdapter);
    EXPECT_NE(run.out.find("0 Ports gefunden:\n"), std::string::npos) << run.out;
    EXPECT_NE(run.err, "");
    // The log writes to both streams, so each error line appears in the output as well as in the
    // error stream.
    EXPECT_NE(run.out.find(run.err), std::string::npos) << "error lines belong to the log too";
}

// A bench of `count` adapters, each with a device; port-IDs 1000 + n.
std::string ManyAdapters(const char* name, int count) {
    // Each adapter section is followed by its own device section, e.g. n = 1 gives
    // "[adapter1]\nport_id = 1001\n[device1]\n".
    std::string text;
    for (int n = 1; n <= count; ++n) {
        text += "[adapter" + std::to_string(n) + "]\nport_id = " + std::to_string(1000 + n) +
                "\n[device" + std::to_string(n) + "]\n";
    }
    return WriteTempFile(name, text);
}

TEST(CliList, EveryListedAdapterCanBeChosenAndMoreThanFiftyAreSaid) {
    const std::string twentyFive = ManyAdapters("adapters25.ini", 25);
    const CliRun list = RunProgram({"--simulate=" + twentyFive, "list"});
    EXPECT_EQ(list.status, kExitOk);
    EXPECT_NE(list.out.find("25. port-ID: 1025\n"), std::string::npos) << list.out;
    EXPECT_EQ(list.out.find("Mehr als"), std::string::npos) << list.out;
    // The last of 25 listed adapters can be chosen by its port-ID.
    const CliRun connect = RunProgram({"--simulate=" + twentyFive, "--port", "1025", "connect"});
    EXPECT_EQ(connect.status, kExitOk) << connect.out << connect.err;

    const std::string many = ManyAdapters("adapters60.ini", 60);
    const CliRun more = RunProgram({"--simulate=" + many, "list"});
    EXPECT_EQ(more.status, kExitOk);
    // Of 60 adapters only 50 are counted and listed, and the report says more are attached.
    EXPECT_NE(more.out.find("50 Ports gefunden:\n"), std::string::npos) << more.out;
    EXPECT_NE(more.out.find("50. port-ID: 1050\n"), std::string::npos) << more.out;
    EXPECT_NE(more.out.find("Mehr als 50 nutzbare Adapter sind angeschlossen"), std::string::npos)
        << more.out;
    const CliRun json = RunProgram({"--simulate=" + many, "--json", "list"});
    EXPECT_NE(json.out.find("\"more_adapters_attached\": true"), std::string::npos) << json.out;
    // Port 1051 is on the bench but beyond the 50 listed, so it cannot be chosen and connect ends
    // with the no-adapter status.
    EXPECT_EQ(RunProgram({"--simulate=" + many, "--port", "1051", "connect"}).status,
              kExitNoAdapter);
}

TEST(CliFiles, UnreadableOrInvalidFilesExit3) {
    const std::string badBench = WriteTempFile("bad.ini", "[adapter1]\ntype = five\n");
    // A missing bench file, a non-numeric type and a trace in a missing folder all end with the
    // file status.
    const std::vector<std::vector<std::string>> cases = {
        {"--simulate=" + TempPath("does_not_exist.ini"), "list"},
        {"--simulate=" + badBench, "list"},
        {"--simulate", "--trace", TempPath("no_such_dir/trace.txt"), "list"},
    };
    for (const auto& args : cases) {
        // The next-to-last argument is the one naming the bad file: the bench for the first two
        // cases, the trace path for the third.
        SCOPED_TRACE(args[args.size() - 2]);
        const CliRun run = RunProgram(args);
        EXPECT_EQ(run.status, kExitFile);
        EXPECT_NE(run.err, "");
    }
}

TEST(CliUsage, WrongCommandLinesExit2WithoutTouchingAnAdapter) {
    // RunProgram still adds --lang=de, so the empty case runs with that option alone and no
    // command.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--simulate"},
        {"--simulate", "frobnicate"},
        {"--simulate", "list", "extra"},
        {"--bogus", "list"},
        {"--simulate", "--trace"},
        {"--simulate", "--trace=", "list"},
        {"--simulate=", "list"},
        {"--simulate", "--port", "12x", "list"},
        {"--simulate", "--port", "4294967296", "list"},
        {"--simulate", "--port"},
    };
    for (const auto& args : cases) {
        std::string line;
        for (const auto& a : args) line += a + ' ';
        SCOPED_TRACE(line);
        const CliRun run = RunProgram(args);
        EXPECT_EQ(run.status, kExitUsage);
        // Nothing reaches standard output; the usage message goes to the error stream and names
        // the program.
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("zazodur-cli"), std::string::npos) << run.err;
    }
}

TEST(CliTrace, ListTraceHoldsTheOpensOfTheSearch) {
    const std::string trace = TempPath("list_trace.txt");
    const CliRun run = RunProgram({"--simulate", "--trace", trace, "list"});
    ASSERT_EQ(run.status, kExitOk);
    // The search runs at virtual time 0, so every trace line is stamped 0.
    EXPECT_EQ(ReadWholeFile(trace),
              "0 list 1\n"
              "0 detail 0 5\n"
              "0 open 0\n"
              "0 eeprom 43 a871\n"
              "0 eeprom 44 7824\n"
              "0 close\n");
}

TEST(CliInfo, VersionAndHelp) {
    const CliRun version = RunProgram({"--version"});
    EXPECT_EQ(version.status, kExitOk);
    // --version needs no bench and no command.
    EXPECT_EQ(version.out, "zazodur-cli 5.40\n");

    const CliRun help = RunProgram({"--help"});
    EXPECT_EQ(help.status, kExitOk);
    EXPECT_NE(help.out.find("COMMAND [ARGS]"), std::string::npos);
    EXPECT_NE(help.out.find("  list "), std::string::npos);
    // The help text lists the exit statuses, including 128+N for a signal.
    for (const char* line : {"  0   ", "  1   ", "  2   ", "  3   ", "  4   ", "  128+N   "}) {
        EXPECT_NE(help.out.find(line), std::string::npos) << line;
    }
}

// The link that later commands open: --port or the first adapter found.
class CliLinkTest : public testing::Test {
protected:
    CliSession session(const CliOptions& options) {
        // Each call makes a new session over the fixture's shared simulator, clock and log.
        return CliSession{sim, clock, log, err, options};
    }
    // Declared before `sim`, which is built with it, so members are constructed in the order they
    // need.
    VirtualClock clock;
    SimFtdi sim{DefaultBench(), clock};
    // The streams are declared before `log`, which writes to them, so they exist when it is built.
    std::ostringstream out;
    std::ostringstream err;
    StreamLog log{out, &err};
};

TEST_F(CliLinkTest, OpensTheFirstAdapterOrTheOneAsked) {
    // One run with no port, which opens the first adapter found, and one with the default bench's
    // port-ID.
    for (const std::optional<std::uint32_t> port :
         {std::optional<std::uint32_t>{}, std::optional<std::uint32_t>{kDefaultPortId}}) {
        CliOptions options;
        options.port = port;
        CliSession s = session(options);
        ASSERT_EQ(OpenCliLink(s), kExitOk);
        EXPECT_NE(s.link, 0u);
        CloseCliLink(s);
        // The link is zero once closed, as it is before opening.
        EXPECT_EQ(s.link, 0u);
    }
    EXPECT_EQ(err.str(), "");
}

TEST_F(CliLinkTest, UnknownPortExits4AndSaysSo) {
    CliOptions options;
    // The value fits in 32 bits but matches no adapter on the default bench.
    options.port = 4000000000u;
    CliSession s = session(options);
    EXPECT_EQ(OpenCliLink(s), kExitNoAdapter);
    EXPECT_EQ(s.link, 0u);
    // The unknown port-ID is named in the error message.
    EXPECT_NE(err.str().find("4000000000"), std::string::npos) << err.str();
}

TEST(CliConnect, IdentifiesTheDeviceOrExits1) {
    // connect ends with the disconnect sequence unless --stay.
    const CliRun ok = RunProgram({"--simulate", "connect"});
    EXPECT_EQ(ok.status, kExitOk);
    EXPECT_EQ(ok.out,
              "Mit Gerät verbunden. ID: 4661\nVerbindung getrennt, Gerät im Betriebsmodus !\n");
    const CliRun stay = RunProgram({"--simulate", "--stay", "connect"});
    EXPECT_EQ(stay.status, kExitOk);
    EXPECT_EQ(stay.out, "Mit Gerät verbunden. ID: 4661\n");

    const std::string bench = WriteTempFile("silent.ini", "[adapter1]\n[device1]\nsilent = yes\n");
    const CliRun silent = RunProgram({"--simulate=" + bench, "connect"});
    EXPECT_EQ(silent.status, kExitDevice);
    // The disconnect sequence still runs after a failed connect, and the failure line goes to both
    // streams.
    EXPECT_EQ(silent.out, "NICHT verbunden(1) !\nVerbindung getrennt, Gerät im Betriebsmodus !\n");
    EXPECT_EQ(silent.err, "NICHT verbunden(1) !\n");

    const CliRun off = RunProgram({"--simulate", "disconnect"});
    EXPECT_EQ(off.status, kExitOk);
    EXPECT_EQ(off.out, "Verbindung getrennt, Gerät im Betriebsmodus !\n");
}

TEST(CliTrace, ConnectTraceHoldsTheOpenThePinsAndTheBytes) {
    const std::string trace = TempPath("connect_trace.txt");
    ASSERT_EQ(RunProgram({"--simulate", "--trace", trace, "connect"}).status, kExitOk);
    const std::string text = ReadWholeFile(trace);
    // Each fragment begins with a space, so it matches after the timestamp and not within the
    // bytes of another line.
    for (const char* expected :
         {" open 0\n", " pins f8\n", " pins fc\n", " purge", " write f0 ff ef\n",
          " read 3 f0 ff ef\n", " read 5 2a 12 35 36 a7\n", " close\n"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " missing in\n" << text;
}

}  // namespace
}  // namespace zaz::cli
