#pragma once
// The simulated bench behind the adapter library's interface: the adapters
// of a BenchConfig, listed and opened as the library does it, with their
// lines timed on the injected clock (virtual time in tests and on the
// command line, real time in the window).
#include <cstddef>
#include <memory>
#include <vector>

#include "backends/sim/bench_config.h"
#include "backends/sim/sim_adapter.h"
#include "backends/sim/sim_device.h"
#include "core/clock.h"
#include "core/link/ftdi_api.h"

namespace zaz {

class SimFtdi : public FtdiApi {
public:
    SimFtdi(BenchConfig config, Clock& clock);

    FtStatus createDeviceInfoList(std::uint32_t& count) override;
    FtStatus getDeviceInfoDetail(std::uint32_t index, FtDeviceDetail& detail) override;
    FtStatus open(std::uint32_t index, FtHandle& handle) override;
    FtStatus close(FtHandle handle) override;
    FtStatus setBaudRate(FtHandle handle, std::uint32_t baud) override;
    FtStatus setDataCharacteristics(FtHandle handle, std::uint8_t wordLength, std::uint8_t stopBits,
                                    std::uint8_t parity) override;
    FtStatus setFlowControl(FtHandle handle, std::uint16_t flow, std::uint8_t xon,
                            std::uint8_t xoff) override;
    FtStatus setTimeouts(FtHandle handle, std::uint32_t readMs, std::uint32_t writeMs) override;
    FtStatus purge(FtHandle handle, std::uint32_t mask) override;
    FtStatus write(FtHandle handle, const std::uint8_t* data, std::uint32_t count,
                   std::uint32_t& written) override;
    FtStatus read(FtHandle handle, std::uint8_t* buffer, std::uint32_t count,
                  std::uint32_t& received) override;
    FtStatus getStatus(FtHandle handle, std::uint32_t& rxQueue, std::uint32_t& txQueue,
                       std::uint32_t& events) override;
    FtStatus getBitMode(FtHandle handle, std::uint8_t& pins) override;
    FtStatus setBitMode(FtHandle handle, std::uint8_t mask, std::uint8_t mode) override;
    FtStatus readEE(FtHandle handle, std::uint32_t wordOffset, std::uint16_t& value) override;

    // The bench, for tests and trainers: adapters in configuration order
    // (present or not), and the device of the first adapter that has one.
    std::size_t adapterCount() const { return adapters_.size(); }
    SimAdapter& adapter(std::size_t position) { return *adapters_.at(position); }
    SimDevice* device();

private:
    // Looks up an open handle, counts the call and brings its line up to now.
    FtStatus enter(FtHandle handle, SimAdapter*& adapter);
    // Looks up a device list index and counts the call.
    FtStatus enterIndex(std::uint32_t index, SimAdapter*& adapter);
    // Lets the line run until `count` bytes are readable or `deadlineUs`.
    void waitForBytes(SimLine& line, std::uint32_t count, std::int64_t deadlineUs, bool noTimeout);

    Clock& clock_;
    std::vector<std::unique_ptr<SimAdapter>> adapters_;
    std::vector<SimAdapter*> deviceList_;  // as the last createDeviceInfoList saw it
    FtHandle nextHandle_ = 0x5100;
};

}  // namespace zaz
