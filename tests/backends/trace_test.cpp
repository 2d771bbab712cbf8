// The wire trace around the simulated bench, in virtual time.
#include <gtest/gtest.h>

#include <sstream>

#include "backends/sim/bench_config.h"
#include "backends/sim/sim_ftdi.h"
#include "backends/trace/trace_ftdi.h"
#include "core/clock.h"

namespace zaz {
namespace {

class TraceTest : public testing::Test {
protected:
    TraceTest() {
        clock.sleepMs(5000);  // the trace counts from its own start
        auto stream = std::make_unique<std::ostringstream>();
        out = stream.get();
        trace = std::make_unique<TraceFtdi>(std::make_unique<SimFtdi>(DefaultBench(), clock),
                                            std::move(stream), clock);
    }
    VirtualClock clock;
    std::ostringstream* out = nullptr;
    std::unique_ptr<TraceFtdi> trace;
};

TEST_F(TraceTest, IdentifyExchangeOnTheBench) {
    std::uint32_t count = 0;
    FtHandle h = 0;
    ASSERT_EQ(trace->createDeviceInfoList(count), FtOk);
    ASSERT_EQ(trace->open(0, h), FtOk);
    trace->setBaudRate(h, 2400);
    trace->setDataCharacteristics(h, kFtBits8, kFtStopBits1, kFtParityNone);
    trace->setFlowControl(h, kFtFlowNone, 0, 0);
    trace->setTimeouts(h, 1500, 0);
    std::uint8_t pins = 0;
    trace->getBitMode(h, pins);
    trace->setBitMode(h, 0xf8, kFtBitModeCbusBitbang);  // supply off, mode line high
    clock.sleepMs(100);
    trace->setBitMode(h, 0xfc, kFtBitModeCbusBitbang);  // supply on: the device talks
    clock.sleepMs(500);
    trace->purge(h, kFtPurgeRx | kFtPurgeTx);
    const std::uint8_t identify[] = {0xf0, 0xff, 0xef};
    std::uint32_t done = 0;
    trace->write(h, identify, 3, done);
    std::uint8_t reply[8] = {};
    trace->read(h, reply, 3, done);
    trace->read(h, reply, 5, done);
    std::uint32_t rx = 0, tx = 0, events = 0;
    trace->getStatus(h, rx, tx, events);
    trace->getStatus(h, rx, tx, events);
    FtHandle again = 0;
    trace->open(0, again);  // already open
    trace->open(7, again);  // not in the list
    trace->close(h);
    // 3 bytes at 2400 baud take 12.5 ms; the reply follows 1 ms later and
    // takes 20.8 ms. The two equal status polls give one line.
    EXPECT_EQ(out->str(),
              "0 list 1\n"
              "0 open 0\n"
              "0 baud 2400\n"
              "0 line 8 0 0\n"
              "0 flow 0000 00 00\n"
              "0 timeouts 1500 0\n"
              "0 getpins 04\n"
              "0 pins f8\n"
              "100 pins fc\n"
              "600 purge\n"
              "600 write f0 ff ef\n"
              "612 read 3 f0 ff ef\n"
              "634 read 5 2a 12 35 36 a7\n"
              "634 status 0 0\n"
              "634 open-failed 0 status 3\n"
              "634 open-failed 7 status 2\n"
              "634 close\n");
}

}  // namespace
}  // namespace zaz
