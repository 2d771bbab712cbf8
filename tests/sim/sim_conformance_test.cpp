// The simulated bench runs the rows that every adapter library passes
// (tests/common/backend_conformance.h), in virtual time.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "backends/sim/bench_config.h"
#include "backends/sim/sim_ftdi.h"
#include "tests/common/backend_conformance.h"

namespace zaz {
namespace {

// Plugs SimFtdi into the shared conformance rows. load parses a row's bench text into config_, and
// makeApi builds a SimFtdi on that config and the shared virtual clock. unplug needs makeApi to
// have run first, because sim_ starts as null.
class SimConformance : public ::testing::TestWithParam<test::ConformanceRow>,
                       public test::ConformanceBench {
public:
    void unplug(int index) override {
        // An allowance of zero further calls makes the adapter vanish at once.
        sim_->adapter(static_cast<std::size_t>(index)).vanishAfterCalls(0);
    }
    Clock& benchClock() override { return clock_; }

protected:
    void load(const std::string& benchText) override {
        // Reset so a previous row's bench can't carry over when parsing adds to it.
        config_ = BenchConfig{};
        std::string error;
        EXPECT_TRUE(ParseBenchText(benchText, config_, error)) << error;
    }
    std::unique_ptr<FtdiApi> makeApi() override {
        auto sim = std::make_unique<SimFtdi>(config_, clock_);
        // Non-owning pointer: ownership goes to the caller with the unique_ptr.
        sim_ = sim.get();
        return sim;
    }

private:
    VirtualClock clock_;
    BenchConfig config_;
    SimFtdi* sim_ = nullptr;
};

TEST_P(SimConformance, Row) { GetParam().run(*this); }

INSTANTIATE_TEST_SUITE_P(SimulatedBench, SimConformance,
                         ::testing::ValuesIn(test::kConformanceRows), test::ConformanceRowName);

}  // namespace
}  // namespace zaz
