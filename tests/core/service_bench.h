#pragma once
// The simulated bench wrapped in the wire trace, with the device woken for
// service and the frames written on the line at hand, for the tests of the
// service operations.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "backends/sim/bench_config.h"
#include "backends/sim/sim_ftdi.h"
#include "backends/trace/trace_ftdi.h"
#include "core/link/connect.h"
#include "core/link/link.h"
#include "core/settings/program_values.h"
#include "tests/core/fake_ftdi.h"

namespace zaz::test {

class ServiceBench {
public:
    explicit ServiceBench(const DeviceConfig& device = DefaultDevice())
        : api(MakeApi(device)), link{*api, clock} {
        EnsureLink(*api, handle, kDefaultPortId, kLinkBaud);
        PowerUpForService(link, handle);
        takeFrames();
    }

    SimDevice& device() { return *sim_->device(); }

    // Wire trace lines since the last call to this or takeFrames().
    std::vector<std::string> takeTrace() {
        std::vector<std::string> lines;
        std::istringstream in(trace_->str().substr(consumed_));
        consumed_ = trace_->str().size();
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // Frames written since the last call, as "f0 ff ef".
    std::vector<std::string> takeFrames() {
        std::vector<std::string> frames;
        for (const std::string& line : takeTrace()) {
            const std::size_t at = line.find(" write ");
            if (at != std::string::npos) frames.push_back(line.substr(at + 7));
        }
        return frames;
    }

private:
    std::unique_ptr<FtdiApi> MakeApi(const DeviceConfig& device) {
        BenchConfig config = DefaultBench();
        config.adapters.front().device = device;
        auto sim = std::make_unique<SimFtdi>(config, clock);
        sim_ = sim.get();
        auto trace = std::make_unique<std::ostringstream>();
        trace_ = trace.get();
        return std::make_unique<TraceFtdi>(std::move(sim), std::move(trace), clock);
    }

    SimFtdi* sim_ = nullptr;
    std::ostringstream* trace_ = nullptr;
    std::size_t consumed_ = 0;

public:
    VirtualClock clock;
    std::unique_ptr<FtdiApi> api;
    LinkContext link;
    FtHandle handle = 0;
    ReplyBuffer buffer{};
    RecordingLog log;
};

}  // namespace zaz::test
