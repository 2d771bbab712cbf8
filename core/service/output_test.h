#pragma once
// The output test's state machine over the program-wide values TestState,
// TestTicks and OutputWasOn. The front end drives it: start() when the test
// begins, tick() after each monitoring read, finish() to end it. It never
// touches a timer or a control, so it runs in tests without either.
#include <cstdint>

#include "core/log.h"
#include "core/settings/program_values.h"

namespace zaz {

namespace test_state {
inline constexpr int kIdle = 0;
inline constexpr int kFirstReading = 1;  // waiting for the first good reading
inline constexpr int kWaitChange = 2;    // waiting for the output to change
}  // namespace test_state

// A tick whose count before the increment exceeds this times out: the 39th
// tick of a test, at the earliest 15.6 s after its start.
inline constexpr std::int32_t kTestLastTick = 37;
inline constexpr int kMonitorPeriodMs = 400;

enum class TestTick {
    Idle,      // no test running
    Waiting,   // still waiting
    Switched,  // the output changed: the caller ends the test
    TimedOut,  // the caller ends the test
};

class OutputTest {
public:
    explicit OutputTest(ProgramValues& values) : values_(values) {}

    bool running() const { return values_.TestState != test_state::kIdle; }

    // State 1, ticks from 0; clears the log and says so.
    void start(Log& log);
    // One tick after its read: looks at ReplyOk and the status byte in the
    // reply buffer. The timeout comes before the state step.
    TestTick tick(Log& log);
    // Back to idle with "Ausgangstest ist beendet".
    void finish(Log& log);
    // Back to idle without a word (monitoring was stopped).
    void abandon() { values_.TestState = test_state::kIdle; }

private:
    ProgramValues& values_;
};

// Bit 6 of the status byte in a status block.
bool OutputOn(const ReplyBuffer& block);

}  // namespace zaz
