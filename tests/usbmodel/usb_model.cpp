#include "tests/usbmodel/usb_model.h"

#include <fcntl.h>
#include <libusb.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "core/link/ftdi_api.h"

namespace zaz::usbmodel {
namespace {

// Vendor requests of the chip (bRequest).
constexpr std::uint8_t kReqReset = 0x00;
constexpr std::uint8_t kReqModemCtrl = 0x01;
constexpr std::uint8_t kReqFlowCtrl = 0x02;
constexpr std::uint8_t kReqBaudRate = 0x03;
constexpr std::uint8_t kReqData = 0x04;
constexpr std::uint8_t kReqPollModemStatus = 0x05;
constexpr std::uint8_t kReqEventChar = 0x06;
constexpr std::uint8_t kReqErrorChar = 0x07;
constexpr std::uint8_t kReqSetLatency = 0x09;
constexpr std::uint8_t kReqGetLatency = 0x0A;
constexpr std::uint8_t kReqBitMode = 0x0B;
constexpr std::uint8_t kReqReadPins = 0x0C;
constexpr std::uint8_t kReqReadEeprom = 0x90;

// wValue of the reset request: the whole port, or one of its FIFOs (named
// from the chip's side: 1 empties what the host sent, 2 what the line
// brought).
constexpr std::uint16_t kResetPort = 0;
constexpr std::uint16_t kPurgeToLine = 1;
constexpr std::uint16_t kPurgeFromLine = 2;

constexpr double kBaseClockHz = 3'000'000.0;
constexpr std::uint16_t kEepromWords = 0x80;
constexpr std::uint16_t kChipIdWordHigh = 0x43;
constexpr std::uint16_t kChipIdWordLow = 0x44;
constexpr int kPacketData = kPacketSize - kStatusBytes;

// Eighths of the divisor's fraction for each 3-bit fraction code.
constexpr std::array<int, 8> kFractionEighths = {0, 4, 2, 1, 3, 5, 6, 7};

struct UsbIdentity {
    std::uint16_t productId;
    std::uint16_t release;
    int transmitBuffer;  // bytes the chip holds for the line
};

// The USB identity of each of the library's device types.
UsbIdentity IdentityForType(std::uint32_t type) {
    switch (type) {
        case 0:
            return {0x6001, 0x0400, 128};  // BM
        case 1:
            return {0x6001, 0x0200, 128};  // AM
        case 4:
            return {0x6010, 0x0500, 128};  // 2232C
        case FtDevice232R:
            return {0x6001, 0x0600, 128};
        case 6:
            return {0x6010, 0x0700, 4096};  // 2232H
        case 7:
            return {0x6011, 0x0800, 2048};  // 4232H
        case 8:
            return {0x6014, 0x0900, 1024};  // 232H
        case FtDeviceX:
            return {0x6015, 0x1000, 512};
        default:
            return {0x6001, 0x0000, 128};
    }
}

// The model's bus: far above what a test machine's own buses are numbered,
// so a look into the real sysfs never finds a device at these addresses.
constexpr std::uint8_t kModelBus = 240;
constexpr std::uint8_t kFirstAddress = 2;

}  // namespace

double RateFromDivisor(std::uint16_t value, std::uint16_t index, int divisorError) {
    const int code = (value >> 14) | ((index & 1) << 2);
    int whole = value & 0x3FFF;
    const int eighths = kFractionEighths[code];
    if (eighths == 0 && whole == 0) return kBaseClockHz;              // fastest rate
    if (eighths == 0 && whole == 1) return kBaseClockHz * 2.0 / 3.0;  // 2 Mbaud
    whole = std::max(2, whole + divisorError);
    return kBaseClockHz / (whole + eighths / 8.0);
}

ModelAdapter::ModelAdapter(const AdapterConfig& config, std::uint8_t bus, std::uint8_t address)
    : sim_(config),
      productId_(IdentityForType(config.type).productId),
      release_(IdentityForType(config.type).release),
      bus_(bus),
      address_(address) {}

UsbResult ModelAdapter::claim(Clock& clock) {
    if (sim_.config().faults.busy) return LIBUSB_ERROR_BUSY;
    if (claimed_) return LIBUSB_ERROR_BUSY;
    claimed_ = true;
    sim_.open(1);  // the simulated adapter's queues start empty, as after plugging in
    rate_ = sim_.line().baud();
    lastFlushUs_ = clock.nowUs();
    return LIBUSB_SUCCESS;
}

void ModelAdapter::release(Clock& clock) {
    if (!claimed_) return;
    sim_.line().advance(clock.nowUs());
    droppedAtRelease_ += static_cast<int>(sim_.line().pendingTransmit());
    claimed_ = false;
    sim_.close();  // the pins stay as driven: only a bit-mode request changes them
}

void ModelAdapter::setRate(double rate) {
    rate_ = rate;
    // Within the device's tolerance the bytes arrive intact; further off,
    // its UART samples the wrong bits and no frame it receives is valid.
    const bool decodable = std::abs(rate - kDeviceBaud) <= kDeviceBaud * kRateTolerance;
    sim_.line().setBaud(decodable ? kDeviceBaud : static_cast<std::uint32_t>(std::lround(rate)));
}

void ModelAdapter::statusBytes(std::uint8_t* out) {
    out[0] = 0x01;
    out[1] = sim_.line().pendingTransmit() == 0 ? 0x60 : 0x00;
}

UsbResult ModelAdapter::controlOut(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                                   Clock& clock, int divisorError) {
    SimLine& line = sim_.line();
    line.advance(clock.nowUs());
    switch (request) {
        case kReqReset:
            if (value == kResetPort || value == kPurgeToLine) line.purgeTransmit(clock.nowUs());
            if (value == kResetPort || value == kPurgeFromLine) line.purgeReceive();
            return 0;
        case kReqModemCtrl:
        case kReqEventChar:
        case kReqErrorChar:
            return 0;
        case kReqFlowCtrl:
            flow_ = index & 0xFF00;
            return 0;
        case kReqBaudRate:
            setRate(RateFromDivisor(value, index, divisorError));
            return 0;
        case kReqData: {
            const int bits = value & 0xFF;
            const int parity = (value >> 8) & 0x07;
            const int stop = (value >> 11) & 0x03;
            if ((bits != 7 && bits != 8) || parity > 4 || stop > 2) return LIBUSB_ERROR_PIPE;
            line.setFormat(bits, stop == 2, parity != 0);
            return 0;
        }
        case kReqSetLatency:
            latencyMs_ = std::max(1, value & 0xFF);
            return 0;
        case kReqBitMode:
            sim_.setBitMode(static_cast<std::uint8_t>(value & 0xFF),
                            static_cast<std::uint8_t>(value >> 8));
            return 0;
        default:
            return LIBUSB_ERROR_PIPE;  // the chip stalls what it does not know
    }
}

UsbResult ModelAdapter::controlIn(std::uint8_t request, std::uint16_t, std::uint16_t index,
                                  std::uint8_t* data, int length, Clock& clock) {
    sim_.line().advance(clock.nowUs());
    switch (request) {
        case kReqPollModemStatus:
            if (length < 2) return LIBUSB_ERROR_OVERFLOW;
            statusBytes(data);
            return 2;
        case kReqGetLatency:
            if (length < 1) return LIBUSB_ERROR_OVERFLOW;
            data[0] = static_cast<std::uint8_t>(latencyMs_);
            return 1;
        case kReqReadPins:
            if (length < 1) return LIBUSB_ERROR_OVERFLOW;
            data[0] = sim_.pinLevels();
            return 1;
        case kReqReadEeprom: {
            const AdapterConfig& config = sim_.config();
            if (config.faults.eepromFails || index >= kEepromWords) return LIBUSB_ERROR_PIPE;
            if (length < 2) return LIBUSB_ERROR_OVERFLOW;
            const std::uint16_t word = index == kChipIdWordHigh  ? config.eeprom43
                                       : index == kChipIdWordLow ? config.eeprom44
                                                                 : 0xFFFF;
            data[0] = static_cast<std::uint8_t>(word & 0xFF);  // little-endian on the wire
            data[1] = static_cast<std::uint8_t>(word >> 8);
            return 2;
        }
        default:
            return LIBUSB_ERROR_PIPE;
    }
}

UsbResult ModelAdapter::bulkOut(const std::uint8_t* data, int length, Clock& clock) {
    SimLine& line = sim_.line();
    const auto room =
        static_cast<std::uint32_t>(IdentityForType(sim_.config().type).transmitBuffer);
    int sent = 0;
    while (sent < length) {
        const int chunk = std::min(kPacketSize, length - sent);
        line.advance(clock.nowUs());
        // The chip refuses (NAKs) a packet until its buffer has room for it.
        while (line.pendingTransmit() + static_cast<std::uint32_t>(chunk) > room) {
            const auto next = line.nextEventUs();
            if (!next) break;
            clock.sleepUs(*next - clock.nowUs());
            line.advance(clock.nowUs());
        }
        line.write(data + sent, static_cast<std::uint32_t>(chunk), clock.nowUs());
        sent += chunk;
    }
    return sent;
}

UsbResult ModelAdapter::bulkIn(std::uint8_t* data, int length, Clock& clock) {
    if (length < kStatusBytes) return LIBUSB_ERROR_OVERFLOW;
    SimLine& line = sim_.line();
    line.advance(clock.nowUs());
    // The chip sends a packet when it holds a full one, or else when its
    // latency timer expires, with whatever it has (maybe only the status).
    const std::int64_t flushUs = lastFlushUs_ + std::int64_t{latencyMs_} * 1000;
    while (line.readable() < static_cast<std::uint32_t>(kPacketData) && clock.nowUs() < flushUs) {
        const auto next = line.nextEventUs();
        const std::int64_t until = next && *next < flushUs ? *next : flushUs;
        clock.sleepUs(until - clock.nowUs());
        line.advance(clock.nowUs());
    }
    lastFlushUs_ = clock.nowUs();
    int filled = 0;
    for (;;) {
        const int room = std::min(kPacketSize, length - filled);
        if (room < kStatusBytes) break;
        const auto want = static_cast<std::uint32_t>(room - kStatusBytes);
        const std::uint32_t bytes = line.take(data + filled + kStatusBytes, want);
        statusBytes(data + filled);
        filled += kStatusBytes + static_cast<int>(bytes);
        // A short packet ends the transfer.
        if (kStatusBytes + static_cast<int>(bytes) < kPacketSize) break;
    }
    return filled;
}

UsbModel& UsbModel::instance() {
    static UsbModel model;
    return model;
}

UsbModel::UsbModel() {
    const char* bench = std::getenv("ZAZODUR_USBMODEL_BENCH");
    std::string error;
    if (!load(bench ? bench : "", error)) {
        std::cerr << "usb model: " << error << '\n';
    }
    if (const char* offset = std::getenv("ZAZODUR_USBMODEL_DIVISOR_ERROR")) {
        divisorError = std::atoi(offset);
    }
    if (const char* denied = std::getenv("ZAZODUR_USBMODEL_ACCESS_DENIED")) {
        accessDenied = std::atoi(denied);
        for (int i = 0; i < accessDenied && i < static_cast<int>(adapters_.size()); ++i) {
            adapters_[static_cast<std::size_t>(i)]->accessDenied = true;
        }
    }
    if (const char* log = std::getenv("ZAZODUR_USBMODEL_OPEN_LOG")) openLog_ = log;
}

void UsbModel::logClaim(const ModelAdapter& adapter) const {
    if (openLog_.empty()) return;
    // One write per line on an appending descriptor: lines of processes
    // claiming at the same time never mix.
    const std::string line = std::to_string(::getpid()) + ' ' + adapter.serial() + '\n';
    const int fd = ::open(openLog_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::cerr << "usb model: cannot open " << openLog_ << '\n';
        return;
    }
    if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        std::cerr << "usb model: cannot write " << openLog_ << '\n';
    }
    ::close(fd);
}

bool UsbModel::load(const std::string& benchPath, std::string& error) {
    adapters_.clear();
    BenchConfig bench = DefaultBench();
    if (!benchPath.empty() && !LoadBenchFile(benchPath, bench, error)) return false;
    std::uint8_t address = kFirstAddress;
    for (const AdapterConfig& config : bench.adapters) {
        adapters_.push_back(std::make_unique<ModelAdapter>(config, kModelBus, address++));
    }
    return true;
}

ModelAdapter* UsbModel::adapter(int position) {
    if (position < 0 || position >= static_cast<int>(adapters_.size())) return nullptr;
    return adapters_[static_cast<std::size_t>(position)].get();
}

}  // namespace zaz::usbmodel
