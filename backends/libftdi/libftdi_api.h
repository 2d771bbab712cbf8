#pragma once
// Real FT232R and FT-X adapters through libftdi1 (Linux, libusb). Thin: each
// call maps onto one or two libftdi calls; reads wait for their bytes up to
// the read time-out on the injected clock.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backends/libftdi/serial_port_use.h"
#include "core/clock.h"
#include "core/link/ftdi_api.h"

namespace zaz {

class LibFtdiApi final : public FtdiApi {
public:
    // `paths` locates sysfs and procfs, where an adapter's serial port is
    // found open in another program.
    explicit LibFtdiApi(Clock& clock, HostPaths paths = {});
    ~LibFtdiApi() override;
    LibFtdiApi(const LibFtdiApi&) = delete;
    LibFtdiApi& operator=(const LibFtdiApi&) = delete;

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
    // Adapters of the last list that libusb refused to open (LIBUSB_ERROR_ACCESS).
    std::uint32_t accessDeniedCount() override;

private:
    // One adapter of the last device list, found again by its USB address.
    struct ListedAdapter {
        std::uint8_t bus = 0;
        std::uint8_t address = 0;
        std::uint16_t productId = 0;
        std::uint16_t release = 0;  // bcdDevice
        std::string serialNumber;
        std::string description;
        bool accessDenied = false;  // no permission on its USB device
    };
    struct Port;

    Port* find(FtHandle handle);

    Clock& clock_;
    HostPaths paths_;
    std::vector<ListedAdapter> adapters_;
    std::map<FtHandle, std::unique_ptr<Port>> ports_;
    FtHandle nextHandle_ = 1;
};

}  // namespace zaz
