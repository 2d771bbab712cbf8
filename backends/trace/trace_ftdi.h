#pragma once
// The wire trace: wraps any adapter library and writes one line per call,
// "<ms> <event> <args>", ms counted on the clock in use since the trace
// began, bytes as lower-case hex. Failing calls end with "status <n>".
// Status polls are written only when their answer changes, so waiting for
// the transmit queue does not flood the trace.
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "core/clock.h"
#include "core/link/ftdi_api.h"

namespace zaz {

class TraceFtdi final : public FtdiApi {
public:
    TraceFtdi(std::unique_ptr<FtdiApi> inner, std::unique_ptr<std::ostream> out, Clock& clock);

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
    // Passed through untraced: the calls that found the refusals are traced.
    std::uint32_t accessDeniedCount() override { return inner_->accessDeniedCount(); }

    // Flushes the trace; false with the reason when a line could not be
    // written (a full disk, /dev/full), so a run does not end as if traced.
    bool finish(std::string& reason);
    // Called once with the reason when the first line cannot be written, so
    // a window can say so while the run goes on.
    void setOnFailure(std::function<void(const std::string& reason)> onFailure) {
        onFailure_ = std::move(onFailure);
    }

private:
    // Writes "<ms> <text>" plus the status when the call failed, and flushes.
    FtStatus line(const std::string& text, FtStatus status);

    std::unique_ptr<FtdiApi> inner_;
    std::unique_ptr<std::ostream> out_;
    Clock& clock_;
    std::int64_t startUs_;
    std::string lastStatus_;  // the last status poll written
    int failure_ = 0;         // errno of the first line that could not be written
    std::function<void(const std::string&)> onFailure_;
};

// "f0 ff ef": bytes as two lower-case hex digits each, single blanks between.
std::string HexBytes(const std::uint8_t* data, std::uint32_t count);

}  // namespace zaz
