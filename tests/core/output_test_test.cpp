// The output test's state machine, driven tick by tick as the window's timer
// would, and against the simulated bench's live button.
#include "core/service/output_test.h"

#include <gtest/gtest.h>

#include "core/settings/settings_exchange.h"
#include "core/settings/status_block.h"
#include "tests/core/service_bench.h"

namespace zaz {
namespace {

using Lines = std::vector<std::string>;

class OutputTestMachine : public ::testing::Test {
protected:
    // A reading as the settings read leaves it.
    TestTick Tick(bool replyOk, bool outputOn) {
        values.ReplyOk = replyOk;
        if (replyOk) values.replyBuffer[status_block::kStatusByte] = outputOn ? 0x40 : 0x08;
        return test.tick(log);
    }

    ProgramValues values;
    OutputTest test{values};
    test::RecordingLog log;
};

TEST_F(OutputTestMachine, StartClearsTheLogAndWaitsForTheFirstGoodReading) {
    log.lines = {"earlier"};
    values.TestTicks = 12;
    test.start(log);
    EXPECT_EQ(values.TestState, test_state::kFirstReading);
    EXPECT_EQ(values.TestTicks, 0);
    EXPECT_EQ(log.lines, Lines{"Ausgangstest ist gestartet"});

    EXPECT_EQ(Tick(false, false), TestTick::Waiting);  // failed read: no progress
    EXPECT_EQ(values.TestState, test_state::kFirstReading);
    EXPECT_EQ(values.TestTicks, 1);  // but it counts
}

TEST_F(OutputTestMachine, SwitchingEitherWayEndsTheTest) {
    for (const bool onFirst : {false, true}) {
        SCOPED_TRACE(onFirst);
        test.start(log);
        EXPECT_EQ(Tick(true, onFirst), TestTick::Waiting);
        EXPECT_EQ(values.TestState, test_state::kWaitChange);
        EXPECT_EQ(Tick(true, onFirst), TestTick::Waiting);
        // A failed read leaves the old block in the buffer: it must not count.
        values.replyBuffer[status_block::kStatusByte] = onFirst ? 0 : 0x40;
        EXPECT_EQ(Tick(false, false), TestTick::Waiting);
        EXPECT_EQ(Tick(true, !onFirst), TestTick::Switched);
        EXPECT_EQ(log.lines, (Lines{"Ausgangstest ist gestartet",
                                    onFirst ? "Ausgang ist EIN, warte auf AUS..."
                                            : "Ausgang ist AUS, warte auf EIN...",
                                    "Ausgang hat umgeschaltet !", "---------OK---------"}));
        test.finish(log);
        EXPECT_FALSE(test.running());
        EXPECT_EQ(log.lines.back(), "Ausgangstest ist beendet");
    }
}

TEST_F(OutputTestMachine, TimesOutOnThe39thTickBeforeLookingAtTheOutput) {
    test.start(log);
    for (int tick = 1; tick <= 38; ++tick) {
        ASSERT_EQ(Tick(true, false), TestTick::Waiting) << tick;
    }
    // The output changes on the very tick that times out: the timeout wins.
    EXPECT_EQ(Tick(true, true), TestTick::TimedOut);
    EXPECT_EQ(log.lines.back(), "Timeout...");
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "Ausgang hat umgeschaltet !"), 0);
}

TEST_F(OutputTestMachine, IdleTicksAndAbandonDoNothingVisible) {
    EXPECT_EQ(Tick(true, true), TestTick::Idle);
    EXPECT_EQ(values.TestTicks, 0);
    test.start(log);
    test.abandon();
    EXPECT_FALSE(test.running());
    EXPECT_EQ(log.lines, Lines{"Ausgangstest ist gestartet"});
}

TEST(OutputTestOnTheBench, TheLiveButtonSwitchesTheOutputAndTheLevel) {
    test::ServiceBench bench;
    bench.device().setTouchEveryReads(3);
    ProgramValues values;
    OutputTest test(values);
    test.start(bench.log);
    TestTick result = TestTick::Waiting;
    int ticks = 0;
    std::uint16_t level = 0;
    while (result == TestTick::Waiting && ticks < 50) {
        const ReadResult read =
            ReadSettings(bench.link, bench.handle, values.replyBuffer, bench.log, false);
        values.ReplyOk = read.ok;
        level = read.block.tk;
        result = test.tick(bench.log);
        ++ticks;
    }
    EXPECT_EQ(result, TestTick::Switched);
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(bench.device().touched());
    EXPECT_LT(level, DefaultDevice().measurements.ton);  // the finger pulls the level down
}

}  // namespace
}  // namespace zaz
