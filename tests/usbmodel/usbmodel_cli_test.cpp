// zazodur-cli on real adapters (the libftdi backend, through the real
// libftdi) with the adapter model as libusb, against zazodur-cli --simulate
// on the same bench: the wire traces must agree line for line, timestamps
// aside. The model runs in real time, so each run takes as long as on a
// bench.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/cli_run.h"
#include "tests/common/same_as_simulated.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

using zaz::test::CliRun;
using zaz::test::ReadOutputFile;
using zaz::test::ReadTrace;

class ModelCli : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) /
              ("usbmodel-cli-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        ASSERT_TRUE(fs::exists(fs::path(ZAZODUR_USBMODEL_DIR) / "libusb-1.0.so.0"));
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path writeBench(const std::string& text) {
        const fs::path file = dir / "bench.ini";
        std::ofstream(file) << text;
        return file;
    }

    // The program with the model in front of libusb (always set here, so a
    // run never reaches a real adapter), or on the simulated bench.
    CliRun runModel(const fs::path& bench, const std::string& command,
                    const std::vector<std::string>& modelEnv = {}) {
        std::vector<std::string> env = {std::string("LD_LIBRARY_PATH=") + ZAZODUR_USBMODEL_DIR,
                                        "ZAZODUR_USBMODEL_BENCH=" + bench.string()};
        env.insert(env.end(), modelEnv.begin(), modelEnv.end());
        return run({command}, env, "model");
    }
    CliRun runSimulated(const fs::path& bench, const std::string& command) {
        return run({"--simulate=" + bench.string(), command}, {}, "sim");
    }

    CliRun run(std::vector<std::string> args, const std::vector<std::string>& extraEnv,
               const std::string& name) {
        const fs::path trace = dir / (name + ".trace");
        const fs::path out = dir / (name + ".out");
        const fs::path err = dir / (name + ".err");
        args.insert(args.begin(), {ZAZODUR_CLI_PATH, "--lang=de", "--trace=" + trace.string()});
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("LD_LIBRARY_PATH=", 0) == 0 || entry.rfind("ZAZODUR_USBMODEL_", 0) == 0)
                continue;
            env.push_back(entry);
        }
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> argv, envp;
        for (std::string& a : args) argv.push_back(a.data());
        for (std::string& e : env) envp.push_back(e.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        pid_t pid = 0;
        CliRun result;
        const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) return result;
        result.pid = pid;
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
        result.out = ReadOutputFile(out);
        result.err = ReadOutputFile(err);
        ReadTrace(trace, result);
        return result;
    }

    fs::path dir;
};

class ModelCliRows : public ModelCli,
                     public ::testing::WithParamInterface<zaz::test::SameAsSimulatedRow> {};

TEST_P(ModelCliRows, SameAsSimulated) {
    const zaz::test::SameAsSimulatedRow& row = GetParam();
    const fs::path bench = writeBench(row.bench);
    zaz::test::ExpectSameAsSimulated(row, runSimulated(bench, row.command),
                                     runModel(bench, row.command));
}

INSTANTIATE_TEST_SUITE_P(UsbModel, ModelCliRows,
                         ::testing::ValuesIn(zaz::test::kSameAsSimulatedRows),
                         zaz::test::SameAsSimulatedRowName);

TEST_F(ModelCli, ListAndConnectExplainAnAdapterTheUserMayNotOpen) {
    // Two adapters, as on a fresh machine without the udev rule.
    const fs::path bench = writeBench("[adapter1]\n[device1]\n[adapter2]\n");
    const std::vector<std::string> denied = {"ZAZODUR_USBMODEL_ACCESS_DENIED=2"};
    const std::string count =
        "2 FTDI-Adapter sind angeschlossen, aber der Zugriff darauf wird verweigert.";

    const CliRun list = runModel(bench, "list", denied);
    EXPECT_EQ(list.status, 4);
    EXPECT_NE(list.out.find("0 Ports gefunden:"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find(count), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("plugdev"), std::string::npos) << list.out;

    const CliRun connect = runModel(bench, "connect", denied);
    EXPECT_EQ(connect.status, 4);
    EXPECT_NE(connect.err.find(count), std::string::npos) << connect.err;
    EXPECT_NE(connect.err.find("60-zazodur-adapters.rules"), std::string::npos) << connect.err;

    // Access granted: no such note.
    const CliRun allowed = runModel(bench, "list");
    EXPECT_EQ(allowed.status, 0);
    EXPECT_EQ(allowed.out.find("verweigert"), std::string::npos) << allowed.out;
}

// The output and the wire of this run are a row of the table above; here
// its timing.
TEST_F(ModelCli, SilentDeviceFailsWhenTheReadTimeOutEnds) {
    const fs::path bench = writeBench("[adapter1]\n[device1]\nsilent = yes\n");

    const CliRun real = runModel(bench, "connect");

    EXPECT_EQ(real.status, 1);
    // The identify reply's read gives up after its 1500 ms, not later.
    bool seen = false;
    for (std::size_t i = 1; i < real.trace.size(); ++i) {
        if (real.trace[i] != "read 5") continue;
        seen = true;
        const long waited = real.traceMs[i] - real.traceMs[i - 1];
        EXPECT_GE(waited, 1499);
        EXPECT_LE(waited, 1500 + 100);
    }
    EXPECT_TRUE(seen) << zaz::test::SideBySide(real.trace, {});
}

TEST_F(ModelCli, BaudDivisorOffByMoreThanTheDeviceToleratesFailsTheConnect) {
    const fs::path bench = writeBench("[adapter1]\n[device1]\n");
    struct Case {
        const char* divisorError;  // added to 1250, the divisor of 2400 baud
        int status;
    };
    // 1275 gives 2353 baud (2 % slow): the device still understands it;
    // 1300 gives 2308 baud (3.8 % slow): it does not.
    for (const Case& c : {Case{"25", 0}, Case{"50", 1}}) {
        const CliRun real = runModel(
            bench, "connect", {std::string("ZAZODUR_USBMODEL_DIVISOR_ERROR=") + c.divisorError});
        EXPECT_EQ(real.status, c.status) << c.divisorError << '\n' << real.out << real.err;
    }
}

// Real adapters are taken by their interface claim, so the claims of all
// processes, parent and children, show which process took which adapter.
TEST_F(ModelCli, ProvisionChildrenClaimOnlyTheirOwnAdapter) {
    const std::set<std::string> serials = {"MODEL001", "MODEL002", "MODEL003"};
    const fs::path bench = writeBench(
        "[adapter1]\nport_id = 4000000001\nserial = MODEL001\n[device1]\n"
        "[adapter2]\nport_id = 4000000002\nserial = MODEL002\n[device2]\n"
        "[adapter3]\nport_id = 4000000003\nserial = MODEL003\n[device3]\n");
    const fs::path settings = dir / "settings.ini";
    std::ofstream(settings) << "[settings]\nOutput=0\nOn=100\nOff=140\nDynTime=150\n"
                               "LED1Logic=4\nLED2Logic=8\nLED3Logic=1\nVibration=1\n"
                               "LED1Bright=1\nLED2Bright=1\nLED3Bright=1\nFlashTime=50\n"
                               "LG1=15\nLG2=12\nReaction=1\n";
    const fs::path claims = dir / "claims.log";

    const CliRun run = this->run({"--yes", "--json", "provision", "--settings", settings.string(),
                                  "--log", (dir / "station.jsonl").string()},
                                 {std::string("LD_LIBRARY_PATH=") + ZAZODUR_USBMODEL_DIR,
                                  "ZAZODUR_USBMODEL_BENCH=" + bench.string(),
                                  "ZAZODUR_USBMODEL_OPEN_LOG=" + claims.string()},
                                 "model");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const nlohmann::json devices = nlohmann::json::parse(run.out)["devices"];
    ASSERT_EQ(devices.size(), 3u) << run.out;
    for (const nlohmann::json& device : devices) EXPECT_EQ(device["outcome"], "ok") << device;

    // Who claimed which adapter, and whether the parent claimed after a child.
    std::map<pid_t, std::multiset<std::string>> claimed;
    bool childSeen = false, parentAfterChild = false;
    std::istringstream lines(ReadOutputFile(claims));
    for (std::string pid, serial; lines >> pid >> serial;) {
        const pid_t who = std::stoi(pid);
        claimed[who].insert(serial);
        parentAfterChild = parentAfterChild || (who == run.pid && childSeen);
        childSeen = childSeen || who != run.pid;
    }
    // The parent reads each port-ID once, before any child starts.
    EXPECT_EQ(claimed[run.pid], std::multiset<std::string>(serials.begin(), serials.end()));
    EXPECT_FALSE(parentAfterChild) << ReadOutputFile(claims);
    // Each child claims one adapter, its own, and no two children the same.
    claimed.erase(run.pid);
    ASSERT_EQ(claimed.size(), 3u) << ReadOutputFile(claims);
    std::set<std::string> childSerials;
    for (const auto& [pid, theirs] : claimed) {
        EXPECT_EQ(std::set<std::string>(theirs.begin(), theirs.end()).size(), 1u)
            << pid << '\n'
            << ReadOutputFile(claims);
        childSerials.insert(theirs.begin(), theirs.end());
    }
    EXPECT_EQ(childSerials, serials);
}

}  // namespace
