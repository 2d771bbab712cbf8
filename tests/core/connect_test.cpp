// Waking the device through the CBUS pins and identifying it, on the
// simulated bench in virtual time.
#include "core/link/connect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "backends/sim/bench_config.h"
#include "backends/sim/sim_ftdi.h"
#include "backends/trace/trace_ftdi.h"
#include "tests/core/fake_ftdi.h"

namespace zaz {
namespace {

using test::RecordingLog;

// The virtual clock is declared before the bench and the link, which both take it by reference;
// members are built in declaration order, so it must stay first.
class Connect : public ::testing::Test {
protected:
    // An ASSERT in SetUp ends the test before its body runs if the port cannot be opened at
    // kLinkBaud.
    void SetUp() override { ASSERT_TRUE(EnsureLink(bench, handle, kDefaultPortId, kLinkBaud)); }

    VirtualClock clock;
    SimFtdi bench{DefaultBench(), clock};
    LinkContext link{bench, clock};
    // Stays 0 until EnsureLink fills it in.
    FtHandle handle = 0;
    RecordingLog log;
};

TEST_F(Connect, ServicePowerUpWakesTheDeviceForTheIdentifyRequest) {
    const std::int64_t start = clock.nowMs();
    PowerUpForService(link, handle);
    // The power-up's pauses advance only the virtual clock, so the sum can be checked exactly.
    EXPECT_EQ(clock.nowMs() - start, 750);  // 500 ms off, 250 ms mode line held
    ASSERT_TRUE(bench.device()->answering());

    const IdentifyOutcome outcome = IdentifyDevice(link, handle, log, false);
    EXPECT_EQ(outcome.result, IdentifyResult::Connected);
    EXPECT_EQ(outcome.identity.firmwareVersion, 42);
    EXPECT_EQ(outcome.identity.deviceId, 0x1235);
    EXPECT_EQ(outcome.identity.requiredVersion, 54);
    // The ID is deviceId in decimal: 0x1235 is 4661.
    EXPECT_EQ(log.lines, std::vector<std::string>{"Mit Gerät verbunden. ID: 4661"});
}

TEST_F(Connect, FailedIdentifyRepliesAreReportedInTheirOwnWords) {
    struct Case {
        const char* name;
        bool silent;
        int badChecks;
        IdentifyResult result;
        const char* line;
    };
    for (const Case& c :
         {Case{"no answer", true, 0, IdentifyResult::NoReply, "NICHT verbunden(1) !"},
          Case{"bad check", false, 1, IdentifyResult::BadCheck, "NICHT verbunden(2) !"}}) {
        SCOPED_TRACE(c.name);
        // The fixture's bench and log are shared by both cases, so the log is cleared and the
        // device powered up again in each iteration.
        log.lines.clear();
        PowerUpForService(link, handle);
        bench.device()->setSilent(c.silent);
        bench.device()->corruptNextReplies(c.badChecks);
        const std::int64_t start = clock.nowUs();
        EXPECT_EQ(IdentifyDevice(link, handle, log, false).result, c.result);
        if (c.silent) {
            // 50 ms delay, the echo's 3 byte times (12.5 ms), then the 5-byte read times out.
            EXPECT_EQ(clock.nowUs() - start, 50000 + 12500 + 1500000);
        }
        EXPECT_EQ(log.lines, std::vector<std::string>{c.line});
        // Makes the device answer again for the next case.
        bench.device()->setSilent(false);
    }
}

TEST_F(Connect, DataOutputClearsTheLogAndDumpsTheIdentityBytes) {
    log.lines = {"earlier"};
    PowerUpForService(link, handle);
    IdentifyDevice(link, handle, log, true);
    // Data output clears the log once, so "earlier" disappears.
    EXPECT_EQ(log.clears, 1);
    // Bytes 0 and 3 are the firmware version (42) and the required version (54); bytes 1 and 2
    // form the device ID 0x1235.
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"#0 -> 0x2A (42)", "#1 -> 0x12 (18)", "#2 -> 0x35 (53)",
                                        "#3 -> 0x36 (54)", "Mit Gerät verbunden. ID: 4661"}));
}

TEST_F(Connect, OperatingPowerUpLeavesTheDeviceSilent) {
    PowerUpForService(link, handle);
    PowerUpForOperation(link, handle, log);
    EXPECT_TRUE(bench.device()->powered());
    // The operating power-up leaves the device powered but silent, so no identify exchange can
    // follow it.
    EXPECT_FALSE(bench.device()->answering());
    EXPECT_EQ(log.lines, std::vector<std::string>{"Verbindung getrennt, Gerät im Betriebsmodus !"});
}

TEST(ConnectPins, SequencesDriveSupplyAndModeLine) {
    VirtualClock clock;
    auto stream = std::make_unique<std::ostringstream>();
    // The reference is taken before the stream is moved into TraceFtdi, so the test can read the
    // trace afterwards.
    std::ostringstream& trace = *stream;
    TraceFtdi api(std::make_unique<SimFtdi>(DefaultBench(), clock), std::move(stream), clock);
    FtHandle handle = 0;
    ASSERT_TRUE(EnsureLink(api, handle, kDefaultPortId, kLinkBaud));
    LinkContext link{api, clock};
    RunPinSequence(link, handle, kServicePowerUp);
    // Both sequences run back to back, so the pin list below holds the service power-up followed
    // by the operating one.
    RunPinSequence(link, handle, kOperatingPowerUp);

    std::vector<std::string> pins;
    std::istringstream lines(trace.str());
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find(" pins ");
        // at + 6 skips the six characters of " pins " and keeps the hexadecimal levels.
        if (at != std::string::npos) pins.push_back(line.substr(at + 6));
    }
    // Upper nibble: all four pins outputs; bit 2 supply, bit 3 mode line.
    EXPECT_EQ(pins, (std::vector<std::string>{"f4", "f0", "f8", "fc", "f4", "f4", "f0", "f4"}));
}

TEST(ConnectPins, AFailedPinChangeEndsTheSequenceAndIsNeverReportedAsSuccess) {
    struct Case {
        const char* name;
        FtStatus setBitMode;
        FtStatus status;
        PinResult result;
        const char* line;
    };
    // When the pin change fails, the status call decides the outcome: FtOk means the adapter still
    // answers (Failed), and FtIoError means it is gone (AdapterGone).
    const Case cases[] = {
        {"pins refuse, adapter answers", FtIoError, FtOk, PinResult::Failed,
         "Die Adapter-Pins lassen sich nicht schalten: Gerät nicht neu gestartet !"},
        {"adapter gone", FtIoError, FtIoError, PinResult::AdapterGone,
         "Der Adapter antwortet nicht mehr: Gerät nicht neu gestartet !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeFtdi api;
        api.setBitModeStatus = c.setBitMode;
        api.statusStatus = c.status;
        VirtualClock clock;
        LinkContext link{api, clock};
        RecordingLog log;

        // Handle 1 is passed directly, because the fake ignores the handle in the calls this
        // sequence makes.
        EXPECT_EQ(PowerUpForOperation(link, 1, log), c.result);
        EXPECT_EQ(log.lines, std::vector<std::string>{c.line});
        EXPECT_EQ(clock.nowMs(), 0);  // stopped at the first change, no pauses
        // The service power-up gives the same result, and neither sequence gets as far as a purge
        // with mask 3.
        EXPECT_EQ(PowerUpForService(link, 1), c.result);
        EXPECT_EQ(std::count(api.calls.begin(), api.calls.end(), "purge 3"), 0);
    }
}

TEST(ConnectPins, DisconnectFromAVanishedAdapterSaysTheAdapterIsGone) {
    BenchConfig config = DefaultBench();
    // The budget of 12 calls is enough for EnsureLink but runs out during the pin sequence.
    config.adapters[0].faults.vanishAfterCalls = 12;
    VirtualClock clock;
    SimFtdi bench{config, clock};
    FtHandle handle = 0;
    ASSERT_TRUE(EnsureLink(bench, handle, kDefaultPortId, kLinkBaud));
    LinkContext link{bench, clock};
    RecordingLog log;

    EXPECT_EQ(PowerUpForOperation(link, handle, log), PinResult::AdapterGone);
    EXPECT_EQ(log.lines, std::vector<std::string>{
                             "Der Adapter antwortet nicht mehr: Gerät nicht neu gestartet !"});
}

}  // namespace
}  // namespace zaz
