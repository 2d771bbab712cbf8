#include "backends/libftdi/libftdi_api.h"

#include <ftdi.h>
#include <libusb.h>

#include <utility>

#include "backends/libftdi/device_type.h"
#include "backends/libftdi/read_to_deadline.h"
#include "backends/libftdi/serial_port_use.h"

namespace zaz {

namespace {

// Replies are a few bytes; the adapter's default 16 ms latency would be
// added to every exchange.
constexpr unsigned char kLatencyTimerMs = 2;
constexpr int kStringSize = 128;
constexpr std::uint16_t kFlowXonXoff = 0x0400;
// Line status bit (high byte of the polled modem status): nothing left in
// the chip's transmit buffer or shift register.
constexpr unsigned short kTransmitterEmpty = 0x4000;

// Whether the system lets this user open the USB device at all; without the
// udev rule (or the group) libusb refuses it with an access error.
bool AccessDenied(libusb_device* dev) {
    libusb_device_handle* handle = nullptr;
    const int rc = libusb_open(dev, &handle);
    if (rc == 0) libusb_close(handle);
    return rc == LIBUSB_ERROR_ACCESS;
}

// Serial number and description of a listed adapter, when it answers.
void ReadStrings(ftdi_context* ctx, libusb_device* dev, std::string& serial,
                 std::string& description) {
    char desc[kStringSize] = {};
    char ser[kStringSize] = {};
    if (ftdi_usb_get_strings(ctx, dev, nullptr, 0, desc, kStringSize, ser, kStringSize) < 0) {
        return;
    }
    description = desc;
    serial = ser;
}

}  // namespace

struct LibFtdiApi::Port {
    ftdi_context* ctx = nullptr;
    std::uint32_t readTimeoutMs = kReadTimeoutMs;

    explicit Port(ftdi_context* c) : ctx(c) {}
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;
    ~Port() { shutDown(); }

    // Hands the adapter back to the kernel's serial driver (the detach mode
    // set at open reattaches it when the interface is released). The bit
    // mode stays: the CBUS pins keep supplying the device as last driven,
    // so closing the link neither cuts its power nor restarts it.
    int shutDown() {
        if (!ctx) return 0;
        const int rc = ftdi_usb_close(ctx);
        ftdi_free(ctx);
        ctx = nullptr;
        return rc;
    }
};

LibFtdiApi::LibFtdiApi(Clock& clock, HostPaths paths) : clock_(clock), paths_(std::move(paths)) {}

LibFtdiApi::~LibFtdiApi() = default;

LibFtdiApi::Port* LibFtdiApi::find(FtHandle handle) {
    const auto it = ports_.find(handle);
    return it == ports_.end() ? nullptr : it->second.get();
}

FtStatus LibFtdiApi::createDeviceInfoList(std::uint32_t& count) {
    count = 0;
    adapters_.clear();
    ftdi_context* ctx = ftdi_new();
    if (!ctx) return FtInsufficientResources;
    ftdi_device_list* list = nullptr;
    // Vendor and product 0 list all FTDI chips in the bus order.
    if (ftdi_usb_find_all(ctx, &list, 0, 0) < 0) {
        ftdi_free(ctx);
        return FtIoError;
    }
    for (ftdi_device_list* entry = list; entry; entry = entry->next) {
        libusb_device_descriptor desc{};
        if (libusb_get_device_descriptor(entry->dev, &desc) != 0) continue;
        if (desc.idVendor != kFtdiVendorId || !IsListedProduct(desc.idProduct)) continue;
        ListedAdapter adapter;
        adapter.bus = libusb_get_bus_number(entry->dev);
        adapter.address = libusb_get_device_address(entry->dev);
        adapter.productId = desc.idProduct;
        adapter.release = desc.bcdDevice;
        adapter.accessDenied = AccessDenied(entry->dev);
        if (!adapter.accessDenied) {
            ReadStrings(ctx, entry->dev, adapter.serialNumber, adapter.description);
        }
        adapters_.push_back(std::move(adapter));
    }
    ftdi_list_free(&list);
    ftdi_free(ctx);
    count = static_cast<std::uint32_t>(adapters_.size());
    return FtOk;
}

FtStatus LibFtdiApi::getDeviceInfoDetail(std::uint32_t index, FtDeviceDetail& detail) {
    if (index >= adapters_.size()) return FtDeviceNotFound;
    const ListedAdapter& a = adapters_[index];
    detail = FtDeviceDetail{};
    detail.type = DeviceTypeFromRelease(a.release);
    detail.id = (std::uint32_t{kFtdiVendorId} << 16) | a.productId;
    detail.location = (std::uint32_t{a.bus} << 8) | a.address;
    detail.serialNumber = a.serialNumber;
    detail.description = a.description;
    return FtOk;
}

FtStatus LibFtdiApi::open(std::uint32_t index, FtHandle& handle) {
    handle = 0;
    if (index >= adapters_.size()) return FtDeviceNotFound;
    const ListedAdapter& a = adapters_[index];
    // Detaching the kernel driver would hang up the program that has the
    // adapter's serial port open: such an adapter counts as in use.
    if (SerialPortOpenElsewhere(paths_, SerialPortsOf(paths_, a.bus, a.address))) {
        return FtDeviceNotOpened;
    }
    ftdi_context* ctx = ftdi_new();
    if (!ctx) return FtInsufficientResources;
    auto port = std::make_unique<Port>(ctx);
    ctx->module_detach_mode = AUTO_DETACH_REATACH_SIO_MODULE;
    if (ftdi_usb_open_bus_addr(ctx, a.bus, a.address) < 0) {
        ftdi_free(ctx);
        port->ctx = nullptr;
        return FtDeviceNotOpened;
    }
    ftdi_set_latency_timer(ctx, kLatencyTimerMs);
    handle = nextHandle_++;
    ports_.emplace(handle, std::move(port));
    return FtOk;
}

FtStatus LibFtdiApi::close(FtHandle handle) {
    const auto it = ports_.find(handle);
    if (it == ports_.end()) return FtInvalidHandle;
    const int rc = it->second->shutDown();
    ports_.erase(it);
    return rc < 0 ? FtIoError : FtOk;
}

FtStatus LibFtdiApi::setBaudRate(FtHandle handle, std::uint32_t baud) {
    Port* port = find(handle);
    if (!port) return FtInvalidHandle;
    // libftdi quadruples the rate once any bit mode is on; CBUS bit-bang
    // leaves the serial line alone, so the rate is set as in plain mode.
    const unsigned char bitbang = port->ctx->bitbang_enabled;
    port->ctx->bitbang_enabled = 0;
    const int rc = ftdi_set_baudrate(port->ctx, static_cast<int>(baud));
    port->ctx->bitbang_enabled = bitbang;
    if (rc == -1) return FtInvalidBaudRate;
    return rc < 0 ? FtIoError : FtOk;
}

FtStatus LibFtdiApi::setDataCharacteristics(FtHandle handle, std::uint8_t wordLength,
                                            std::uint8_t stopBits, std::uint8_t parity) {
    Port* port = find(handle);
    if (!port) return FtInvalidHandle;
    // The library's numbering equals libftdi's enums for these values.
    if ((wordLength != 7 && wordLength != 8) || stopBits > 2 || parity > 4) {
        return FtInvalidParameter;
    }
    const int rc = ftdi_set_line_property(port->ctx, static_cast<ftdi_bits_type>(wordLength),
                                          static_cast<ftdi_stopbits_type>(stopBits),
                                          static_cast<ftdi_parity_type>(parity));
    return rc < 0 ? FtIoError : FtOk;
}

FtStatus LibFtdiApi::setFlowControl(FtHandle handle, std::uint16_t flow, std::uint8_t xon,
                                    std::uint8_t xoff) {
    Port* port = find(handle);
    if (!port) return FtInvalidHandle;
    // The flow bits are numbered as libftdi's SIO_*_HS values.
    const int rc = flow == kFlowXonXoff ? ftdi_setflowctrl_xonxoff(port->ctx, xon, xoff)
                                        : ftdi_setflowctrl(port->ctx, flow);
    return rc < 0 ? FtIoError : FtOk;
}

FtStatus LibFtdiApi::setTimeouts(FtHandle handle, std::uint32_t readMs, std::uint32_t writeMs) {
    Port* port = find(handle);
    if (!port) return FtInvalidHandle;
    port->readTimeoutMs = readMs;
    // 0 keeps libftdi's bounded default instead of waiting for ever.
    if (writeMs > 0) port->ctx->usb_write_timeout = static_cast<int>(writeMs);
    return FtOk;
}

FtStatus LibFtdiApi::purge(FtHandle handle, std::uint32_t mask) {
    Port* port = find(handle);
    if (!port) return FtInvalidHandle;
    const bool rx = mask & kFtPurgeRx;
    const bool tx = mask & kFtPurgeTx;
    int rc = 0;
    if (rx && tx)
        rc = ftdi_tcioflush(port->ctx);
    else if (rx)
        rc = ftdi_tciflush(port->ctx);
    else if (tx)
        rc = ftdi_tcoflush(port->ctx);
    return rc < 0 ? FtIoError : FtOk;
}

FtStatus LibFtdiApi::write(FtHandle handle, const std::uint8_t* data, std::uint32_t count,
                           std::uint32_t& written) {
    written = 0;
    Port* port = find(handle);
    if (!port) return FtInvalidHandle;
    const int rc = ftdi_write_data(port->ctx, data, static_cast<int>(count));
    if (rc < 0) return FtIoError;
    written = static_cast<std::uint32_t>(rc);
    return FtOk;
}

FtStatus LibFtdiApi::read(FtHandle handle, std::uint8_t* buffer, std::uint32_t count,
                          std::uint32_t& received) {
    received = 0;
    Port* port = find(handle);
    if (!port) return FtInvalidHandle;
    auto readSome = [port](std::uint8_t* dst, std::uint32_t max) {
        return ftdi_read_data(port->ctx, dst, static_cast<int>(max));
    };
    return ReadToDeadline(readSome, clock_, buffer, count, port->readTimeoutMs, received);
}

FtStatus LibFtdiApi::getStatus(FtHandle handle, std::uint32_t& rxQueue, std::uint32_t& txQueue,
                               std::uint32_t& events) {
    rxQueue = txQueue = events = 0;
    Port* port = find(handle);
    if (!port) return FtInvalidHandle;
    // libftdi writes synchronously, so nothing waits on the host side; the
    // chip still holds what it has not sent on the line yet, which its
    // transmitter-empty bit tells (the count itself is not reported: 1
    // stands for "not empty"). Received bytes are what libftdi holds unread.
    unsigned short modemStatus = 0;
    if (ftdi_poll_modem_status(port->ctx, &modemStatus) < 0) return FtIoError;
    txQueue = (modemStatus & kTransmitterEmpty) ? 0 : 1;
    rxQueue = port->ctx->readbuffer_remaining;
    return FtOk;
}

FtStatus LibFtdiApi::getBitMode(FtHandle handle, std::uint8_t& pins) {
    pins = 0;
    Port* port = find(handle);
    if (!port) return FtInvalidHandle;
    unsigned char levels = 0;
    if (ftdi_read_pins(port->ctx, &levels) < 0) return FtIoError;
    pins = levels;
    return FtOk;
}

FtStatus LibFtdiApi::setBitMode(FtHandle handle, std::uint8_t mask, std::uint8_t mode) {
    Port* port = find(handle);
    if (!port) return FtInvalidHandle;
    return ftdi_set_bitmode(port->ctx, mask, mode) < 0 ? FtIoError : FtOk;
}

FtStatus LibFtdiApi::readEE(FtHandle handle, std::uint32_t wordOffset, std::uint16_t& value) {
    value = 0;
    Port* port = find(handle);
    if (!port) return FtInvalidHandle;
    unsigned short word = 0;
    if (ftdi_read_eeprom_location(port->ctx, static_cast<int>(wordOffset), &word) < 0) {
        return FtEepromReadFailed;
    }
    value = word;
    return FtOk;
}

std::uint32_t LibFtdiApi::accessDeniedCount() {
    std::uint32_t count = 0;
    for (const ListedAdapter& a : adapters_) count += a.accessDenied ? 1 : 0;
    return count;
}

}  // namespace zaz
