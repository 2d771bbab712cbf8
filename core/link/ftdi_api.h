#pragma once
// The adapter library's calls that the program uses, as one interface. A
// backend (the simulated bench, libftdi on Linux, the D2XX library on
// Windows, the wire trace around any of them) implements it; the link
// layer above is written once against it. Every call returns the library's
// status code (FtOk = 0) and never throws.
#include <cstdint>
#include <string>

namespace zaz {

using FtStatus = std::uint32_t;
// An open adapter; 0 means "no link".
using FtHandle = std::uintptr_t;

// Status codes as the adapter library numbers them.
enum FtStatusCode : FtStatus {
    FtOk = 0,
    FtInvalidHandle = 1,
    FtDeviceNotFound = 2,
    FtDeviceNotOpened = 3,
    FtIoError = 4,
    FtInsufficientResources = 5,
    FtInvalidParameter = 6,
    FtInvalidBaudRate = 7,
    FtEepromReadFailed = 11,
    FtNotSupported = 17,
    FtOtherError = 18,
};

// Device types as the library reports them; only these two carry the four
// CBUS pins that switch the device.
enum FtDeviceType : std::uint32_t {
    FtDevice232R = 5,
    FtDeviceX = 9,
};

struct FtDeviceDetail {
    std::uint32_t flags = 0;
    std::uint32_t type = 0;
    std::uint32_t id = 0;
    std::uint32_t location = 0;
    std::string serialNumber;
    std::string description;
};

// Line characteristics and masks in the library's numbering.
inline constexpr std::uint8_t kFtBits8 = 8;
inline constexpr std::uint8_t kFtStopBits1 = 0;
inline constexpr std::uint8_t kFtParityNone = 0;
inline constexpr std::uint16_t kFtFlowNone = 0x0000;
inline constexpr std::uint32_t kFtPurgeRx = 1;
inline constexpr std::uint32_t kFtPurgeTx = 2;
inline constexpr std::uint8_t kFtBitModeReset = 0x00;
inline constexpr std::uint8_t kFtBitModeCbusBitbang = 0x20;

// The read time-out the link sets on every adapter it opens. A backend gives
// a new handle the same one, so a read never waits for ever, even before the
// link sets its time-outs.
inline constexpr std::uint32_t kReadTimeoutMs = 1500;

class FtdiApi {
public:
    virtual ~FtdiApi() = default;

    virtual FtStatus createDeviceInfoList(std::uint32_t& count) = 0;
    virtual FtStatus getDeviceInfoDetail(std::uint32_t index, FtDeviceDetail& detail) = 0;
    virtual FtStatus open(std::uint32_t index, FtHandle& handle) = 0;
    virtual FtStatus close(FtHandle handle) = 0;
    virtual FtStatus setBaudRate(FtHandle handle, std::uint32_t baud) = 0;
    virtual FtStatus setDataCharacteristics(FtHandle handle, std::uint8_t wordLength,
                                            std::uint8_t stopBits, std::uint8_t parity) = 0;
    virtual FtStatus setFlowControl(FtHandle handle, std::uint16_t flow, std::uint8_t xon,
                                    std::uint8_t xoff) = 0;
    virtual FtStatus setTimeouts(FtHandle handle, std::uint32_t readMs, std::uint32_t writeMs) = 0;
    virtual FtStatus purge(FtHandle handle, std::uint32_t mask) = 0;
    virtual FtStatus write(FtHandle handle, const std::uint8_t* data, std::uint32_t count,
                           std::uint32_t& written) = 0;
    // Returns when `count` bytes arrived or the read time-out passed.
    virtual FtStatus read(FtHandle handle, std::uint8_t* buffer, std::uint32_t count,
                          std::uint32_t& received) = 0;
    virtual FtStatus getStatus(FtHandle handle, std::uint32_t& rxQueue, std::uint32_t& txQueue,
                               std::uint32_t& events) = 0;
    // The present levels of CBUS0..CBUS3 in the lower 4 bits.
    virtual FtStatus getBitMode(FtHandle handle, std::uint8_t& pins) = 0;
    virtual FtStatus setBitMode(FtHandle handle, std::uint8_t mask, std::uint8_t mode) = 0;
    virtual FtStatus readEE(FtHandle handle, std::uint32_t wordOffset, std::uint16_t& value) = 0;

    // How many adapters of the last device list the operating system refuses
    // to open for this user (missing permissions on the USB device). Not an
    // adapter library call: the library only says "not opened". Backends
    // without such permissions keep the 0.
    virtual std::uint32_t accessDeniedCount() { return 0; }
};

}  // namespace zaz
