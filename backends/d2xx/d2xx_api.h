#pragma once
// Real FT232R and FT-X adapters on Windows through the vendor's D2XX library.
// Each call is the library call of the same name: the library itself waits
// for a read's bytes up to the read time-out and reports the device type,
// so nothing is modelled here. Without the library every call fails with
// FtOtherError, and the library's loader has said what to install.
#include <cstdint>
#include <string>

#include "backends/d2xx/d2xx_library.h"
#include "core/link/ftdi_api.h"

namespace zaz {

class D2xxApi final : public FtdiApi {
public:
    // `libraryFile`: the DLL to load on first use (another name for tests).
    explicit D2xxApi(std::wstring libraryFile = kD2xxFile);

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

    // Why the library cannot be used (translated, says what to install);
    // empty while it works or before the first call.
    const std::string& libraryError() const { return library_.error(); }

private:
    D2xxLibrary library_;
};

}  // namespace zaz
