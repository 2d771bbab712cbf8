#pragma once
// An adapter library whose every answer comes from the fuzzer's input: any
// status, any count (more than asked included), any byte, pin state or
// EEPROM word. Reads and writes move the virtual clock as a 2400-baud line
// with the link's read time-out would, so time-outs and pauses behave.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>

#include "core/clock.h"
#include "core/link/ftdi_api.h"

namespace zaz::fuzz {

class FuzzFtdi final : public FtdiApi {
public:
    FuzzFtdi(FuzzedDataProvider& input, VirtualClock& clock) : in_(input), clock_(clock) {}

    // Mostly FtOk, so that the paths behind a successful call are reached;
    // otherwise one of the library's codes or any number at all.
    FtStatus status() {
        const std::uint8_t pick = in_.ConsumeIntegral<std::uint8_t>();
        if (pick < 0xD0) return FtOk;
        if (pick < 0xF0) return static_cast<FtStatus>(1 + pick % FtOtherError);
        return in_.ConsumeIntegral<FtStatus>();
    }

    // A count near `asked` (short, exact or a few more), sometimes any number.
    std::uint32_t count(std::uint32_t asked) {
        const std::uint8_t pick = in_.ConsumeIntegral<std::uint8_t>();
        if (pick < 0xC0) return asked;
        if (pick < 0xF0) return static_cast<std::uint32_t>(pick % (std::uint64_t{asked} + 5));
        return in_.ConsumeIntegral<std::uint32_t>();
    }

    FtStatus createDeviceInfoList(std::uint32_t& n) override {
        // A device list as long as a USB bus can hold; a library reporting
        // billions of devices is not a case the search needs to survive.
        n = in_.ConsumeIntegralInRange<std::uint32_t>(0, 127);
        return status();
    }
    FtStatus getDeviceInfoDetail(std::uint32_t, FtDeviceDetail& detail) override {
        const std::uint8_t pick = in_.ConsumeIntegral<std::uint8_t>();
        detail.type = pick < 0x80 ? FtDevice232R : pick < 0xE0 ? FtDeviceX : pick;
        detail.flags = in_.ConsumeIntegral<std::uint8_t>();
        detail.serialNumber = in_.ConsumeRandomLengthString(16);
        detail.description = in_.ConsumeRandomLengthString(64);
        return status();
    }
    FtStatus open(std::uint32_t, FtHandle& handle) override {
        handle = in_.ConsumeBool() ? 0x77 : in_.ConsumeIntegral<FtHandle>();
        return status();
    }
    FtStatus close(FtHandle) override { return status(); }
    FtStatus setBaudRate(FtHandle, std::uint32_t) override { return status(); }
    FtStatus setDataCharacteristics(FtHandle, std::uint8_t, std::uint8_t, std::uint8_t) override {
        return status();
    }
    FtStatus setFlowControl(FtHandle, std::uint16_t, std::uint8_t, std::uint8_t) override {
        return status();
    }
    FtStatus setTimeouts(FtHandle, std::uint32_t, std::uint32_t) override { return status(); }
    FtStatus purge(FtHandle, std::uint32_t) override { return status(); }
    FtStatus write(FtHandle, const std::uint8_t* data, std::uint32_t n,
                   std::uint32_t& written) override {
        // Touch every byte the caller claims to hand over, so ASan sees a
        // short buffer.
        volatile std::uint8_t sink = 0;
        for (std::uint32_t i = 0; i < n; ++i) sink = sink ^ data[i];
        written = count(n);
        clock_.sleepUs(std::int64_t{n} * kByteUs);
        return status();
    }
    FtStatus read(FtHandle, std::uint8_t* buffer, std::uint32_t n,
                  std::uint32_t& received) override {
        const std::uint32_t delivered = std::min(count(n), n);
        for (std::uint32_t i = 0; i < delivered; ++i)
            buffer[i] = in_.ConsumeIntegral<std::uint8_t>();
        received = in_.ConsumeIntegralInRange<std::uint8_t>(0, 7) == 7 ? count(n) : delivered;
        clock_.sleepUs(delivered < n ? kReadTimeoutUs : std::int64_t{n} * kByteUs);
        return status();
    }
    FtStatus getStatus(FtHandle, std::uint32_t& rx, std::uint32_t& tx,
                       std::uint32_t& events) override {
        rx = count(0);
        tx = count(0);
        events = in_.ConsumeIntegral<std::uint32_t>();
        return status();
    }
    FtStatus getBitMode(FtHandle, std::uint8_t& pins) override {
        pins = in_.ConsumeIntegral<std::uint8_t>();
        return status();
    }
    FtStatus setBitMode(FtHandle, std::uint8_t, std::uint8_t) override { return status(); }
    FtStatus readEE(FtHandle, std::uint32_t, std::uint16_t& value) override {
        value = in_.ConsumeIntegral<std::uint16_t>();
        return status();
    }

private:
    static constexpr std::int64_t kByteUs = 10'000'000 / 2400;  // 10 bits at 2400 baud
    static constexpr std::int64_t kReadTimeoutUs = std::int64_t{kReadTimeoutMs} * 1000;

    FuzzedDataProvider& in_;
    VirtualClock& clock_;
};

}  // namespace zaz::fuzz
