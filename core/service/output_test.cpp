/*
 * Drives the output test through the shared ProgramValues. Each tick first counts toward the
 * timeout. The first good reading is taken as the baseline, and a later reading that differs from
 * it reports Switched.
 */
#include "core/service/output_test.h"

#include "core/settings/status_block.h"
#include "core/text/translate.h"

namespace zaz {

bool OutputOn(const ReplyBuffer& block) {
    return (block[status_block::kStatusByte] & status_block::kOutput) != 0;
}

void OutputTest::start(Log& log) {
    values_.TestState = test_state::kFirstReading;
    values_.TestTicks = 0;
    log.clear();
    log.addLine(Tr("Ausgangstest ist gestartet"));
}

TestTick OutputTest::tick(Log& log) {
    if (!running()) return TestTick::Idle;
    const std::int32_t ticks = values_.TestTicks++;
    if (ticks > kTestLastTick) {
        log.addError(Tr("Timeout..."));
        return TestTick::TimedOut;
    }
    // A failed read has already used up one tick toward the timeout, but it leaves the state as it
    // was.
    if (!values_.ReplyOk) return TestTick::Waiting;
    const bool on = OutputOn(values_.replyBuffer);
    if (values_.TestState == test_state::kFirstReading) {
        values_.OutputWasOn = on;
        log.addLine(on ? Tr("Ausgang ist EIN, warte auf AUS...")
                       : Tr("Ausgang ist AUS, warte auf EIN..."));
        values_.TestState = test_state::kWaitChange;
        return TestTick::Waiting;
    }
    // Readings equal to the baseline keep the test waiting; only a change ends it.
    if (on == values_.OutputWasOn) return TestTick::Waiting;
    log.addLine(Tr("Ausgang hat umgeschaltet !"));
    log.addLine(Tr("---------OK---------"));
    return TestTick::Switched;
}

void OutputTest::finish(Log& log) {
    values_.TestState = test_state::kIdle;
    log.addLine(Tr("Ausgangstest ist beendet"));
}

}  // namespace zaz
