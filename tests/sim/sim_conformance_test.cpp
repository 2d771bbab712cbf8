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

class SimConformance : public ::testing::TestWithParam<test::ConformanceRow>,
                       public test::ConformanceBench {
public:
    FtdiApi& serve(const std::string& benchText) override {
        BenchConfig config;
        std::string error;
        EXPECT_TRUE(ParseBenchText(benchText, config, error)) << error;
        sim_ = std::make_unique<SimFtdi>(std::move(config), clock_);
        return *sim_;
    }
    void unplug(int index) override {
        sim_->adapter(static_cast<std::size_t>(index)).vanishAfterCalls(0);
    }
    Clock& benchClock() override { return clock_; }

private:
    VirtualClock clock_;
    std::unique_ptr<SimFtdi> sim_;
};

TEST_P(SimConformance, Row) { GetParam().run(*this); }

INSTANTIATE_TEST_SUITE_P(SimulatedBench, SimConformance,
                         ::testing::ValuesIn(test::kConformanceRows), test::ConformanceRowName);

}  // namespace
}  // namespace zaz
