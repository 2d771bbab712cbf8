/*
 * Simulates the USB-serial library over a bench of SimAdapters and a shared Clock. Calls by index
 * go through enterIndex against deviceList_, the list built by createDeviceInfoList, which holds
 * every adapter before the first listing. Calls by handle go through enter, which finds the open
 * adapter, counts the call and brings its line up to the clock's present time. Reads wait by
 * sleeping the clock to the line's next event or to the read deadline. Once an adapter has
 * vanished, every call on it returns an error status.
 */
#include "backends/sim/sim_ftdi.h"

#include <algorithm>

#include "core/link/chip_id.h"

namespace zaz {
namespace {

constexpr std::uint32_t kFlagOpened = 1;  // the library's "opened" flag
constexpr std::uint32_t kMaxBaud = 3'000'000;
constexpr std::uint32_t kEepromWords = 0x80;

// USB vendor and product ID as the library reports them in one number.
std::uint32_t UsbId(std::uint32_t type) {
    if (type == FtDevice232R) return 0x04036001;
    if (type == FtDeviceX) return 0x04036015;
    // Any other type reports product 0x6010.
    return 0x04036010;
}

}  // namespace

SimFtdi::SimFtdi(BenchConfig config, Clock& clock) : clock_(clock) {
    for (const AdapterConfig& adapter : config.adapters) {
        adapters_.push_back(std::make_unique<SimAdapter>(adapter));
    }
    // Until createDeviceInfoList runs, indices cover every configured adapter, in configuration
    // order.
    for (auto& adapter : adapters_) deviceList_.push_back(adapter.get());
}

SimDevice* SimFtdi::device() {
    for (auto& adapter : adapters_) {
        if (adapter->device()) return adapter->device();
    }
    return nullptr;
}

FtStatus SimFtdi::enter(FtHandle handle, SimAdapter*& adapter) {
    auto found = std::ranges::find_if(
        adapters_, [&](const auto& a) { return handle != 0 && a->handle() == handle; });
    if (found == adapters_.end()) return FtInvalidHandle;
    adapter = found->get();
    if (!adapter->countCall()) return FtIoError;
    // Moves every byte whose time has come onto the line before the call acts.
    adapter->line().advance(clock_.nowUs());
    return FtOk;
}

FtStatus SimFtdi::enterIndex(std::uint32_t index, SimAdapter*& adapter) {
    // Indices refer to the last listing. An adapter that vanished after it keeps its index, but
    // the call reports not found.
    if (index >= deviceList_.size()) return FtDeviceNotFound;
    adapter = deviceList_[index];
    return adapter->countCall() ? FtOk : FtDeviceNotFound;
}

FtStatus SimFtdi::createDeviceInfoList(std::uint32_t& count) {
    // Only present adapters are listed, so indices can shift: with adapter 0 gone, the former
    // index 1 becomes 0.
    deviceList_.clear();
    for (auto& adapter : adapters_) {
        if (adapter->present()) deviceList_.push_back(adapter.get());
    }
    count = static_cast<std::uint32_t>(deviceList_.size());
    return FtOk;
}

FtStatus SimFtdi::getDeviceInfoDetail(std::uint32_t index, FtDeviceDetail& detail) {
    SimAdapter* adapter = nullptr;
    if (const FtStatus status = enterIndex(index, adapter); status != FtOk) return status;
    const AdapterConfig& config = adapter->config();
    // A busy fault makes the adapter look opened elsewhere, both here and in open.
    const bool opened = adapter->isOpen() || config.faults.busy;
    detail.flags = opened ? kFlagOpened : 0;
    detail.type = config.type;
    detail.id = UsbId(config.type);
    // Location follows the list index: 0x11 for index 0, 0x12 for index 1.
    detail.location = 0x11 + index;
    detail.serialNumber = config.serialNumber;
    detail.description = config.description;
    return FtOk;
}

FtStatus SimFtdi::open(std::uint32_t index, FtHandle& handle) {
    SimAdapter* adapter = nullptr;
    if (const FtStatus status = enterIndex(index, adapter); status != FtOk) return status;
    if (adapter->isOpen() || adapter->config().faults.busy) return FtDeviceNotOpened;
    // Handles count upward and are never handed out twice.
    handle = nextHandle_++;
    adapter->open(handle);
    return FtOk;
}

FtStatus SimFtdi::close(FtHandle handle) {
    SimAdapter* adapter = nullptr;
    // A vanished adapter yields FtIoError but is still closed below, and that status is returned.
    const FtStatus status = enter(handle, adapter);
    if (status == FtInvalidHandle) return status;
    adapter->close();  // the handle is released even when the adapter is gone
    return status;
}

FtStatus SimFtdi::setBaudRate(FtHandle handle, std::uint32_t baud) {
    SimAdapter* adapter = nullptr;
    if (const FtStatus status = enter(handle, adapter); status != FtOk) return status;
    // A rate of 0 or above 3,000,000 is refused and the line keeps its old rate.
    if (baud == 0 || baud > kMaxBaud) return FtInvalidBaudRate;
    adapter->line().setBaud(baud);
    return FtOk;
}

FtStatus SimFtdi::setDataCharacteristics(FtHandle handle, std::uint8_t wordLength,
                                         std::uint8_t stopBits, std::uint8_t parity) {
    SimAdapter* adapter = nullptr;
    if (const FtStatus status = enter(handle, adapter); status != FtOk) return status;
    // Stop-bit codes 0 and 2 stand for one and two stop bits, and parity codes 0 to 4 are
    // accepted. The line learns only whether a parity bit is sent, not which kind.
    const bool valid =
        (wordLength == 7 || wordLength == 8) && (stopBits == 0 || stopBits == 2) && parity <= 4;
    if (!valid) return FtInvalidParameter;
    adapter->line().setFormat(wordLength, stopBits == 2, parity != kFtParityNone);
    return FtOk;
}

FtStatus SimFtdi::setFlowControl(FtHandle handle, std::uint16_t, std::uint8_t, std::uint8_t) {
    SimAdapter* adapter = nullptr;
    return enter(handle, adapter);  // flow control is not modelled
}

FtStatus SimFtdi::setTimeouts(FtHandle handle, std::uint32_t readMs, std::uint32_t) {
    SimAdapter* adapter = nullptr;
    if (const FtStatus status = enter(handle, adapter); status != FtOk) return status;
    adapter->readTimeoutMs = readMs;  // writes never wait: no write time-out
    return FtOk;
}

FtStatus SimFtdi::purge(FtHandle handle, std::uint32_t mask) {
    SimAdapter* adapter = nullptr;
    if (const FtStatus status = enter(handle, adapter); status != FtOk) return status;
    if (mask & kFtPurgeRx) adapter->line().purgeReceive();
    if (mask & kFtPurgeTx) adapter->line().purgeTransmit(clock_.nowUs());
    return FtOk;
}

FtStatus SimFtdi::write(FtHandle handle, const std::uint8_t* data, std::uint32_t count,
                        std::uint32_t& written) {
    written = 0;
    SimAdapter* adapter = nullptr;
    if (const FtStatus status = enter(handle, adapter); status != FtOk) return status;
    // The line times the bytes from now, and the whole buffer is accepted at once.
    adapter->line().write(data, count, clock_.nowUs());
    written = count;
    return FtOk;
}

void SimFtdi::waitForBytes(SimLine& line, std::uint32_t count, std::int64_t deadlineUs,
                           bool noTimeout) {
    // With 4 bytes wanted, a deadline 50 ms away and the next event 12 ms away, the clock sleeps
    // 12 ms, the line advances, and the loop checks again.
    while (line.readable() < count) {
        const std::optional<std::int64_t> next = line.nextEventUs();
        // Nothing more can arrive without another call: waiting forever
        // would hang the single thread that would make the call.
        if (!next && noTimeout) return;
        // A time-out occurs when no event is pending or the next one lies past the deadline. The
        // clock then sleeps to the deadline, and the line advances once more so that bytes due by
        // then count.
        const bool timedOut = !noTimeout && (!next || *next > deadlineUs);
        clock_.sleepUs((timedOut ? deadlineUs : *next) - clock_.nowUs());
        line.advance(clock_.nowUs());
        if (timedOut) return;
    }
}

FtStatus SimFtdi::read(FtHandle handle, std::uint8_t* buffer, std::uint32_t count,
                       std::uint32_t& received) {
    received = 0;
    SimAdapter* adapter = nullptr;
    if (const FtStatus status = enter(handle, adapter); status != FtOk) return status;
    // The deadline lies timeoutMs × 1000 µs ahead: 200 ms gives 200,000 µs.
    const std::uint32_t timeoutMs = adapter->readTimeoutMs;
    // A time-out of 0 means "wait until the bytes are there", as in the library.
    waitForBytes(adapter->line(), count, clock_.nowUs() + std::int64_t{timeoutMs} * 1000,
                 timeoutMs == 0);
    // Hands back whatever has arrived, possibly fewer than count bytes, with FtOk even when the
    // wait timed out.
    received = adapter->line().take(buffer, count);
    return FtOk;
}

FtStatus SimFtdi::getStatus(FtHandle handle, std::uint32_t& rxQueue, std::uint32_t& txQueue,
                            std::uint32_t& events) {
    SimAdapter* adapter = nullptr;
    if (const FtStatus status = enter(handle, adapter); status != FtOk) return status;
    // No line events are modelled, so events is always 0.
    rxQueue = adapter->line().readable();
    txQueue = adapter->line().pendingTransmit();
    events = 0;
    return FtOk;
}

FtStatus SimFtdi::getBitMode(FtHandle handle, std::uint8_t& pins) {
    SimAdapter* adapter = nullptr;
    if (const FtStatus status = enter(handle, adapter); status != FtOk) return status;
    pins = adapter->pinLevels();
    return FtOk;
}

FtStatus SimFtdi::setBitMode(FtHandle handle, std::uint8_t mask, std::uint8_t mode) {
    SimAdapter* adapter = nullptr;
    if (const FtStatus status = enter(handle, adapter); status != FtOk) return status;
    adapter->setBitMode(mask, mode);
    return FtOk;
}

FtStatus SimFtdi::readEE(FtHandle handle, std::uint32_t wordOffset, std::uint16_t& value) {
    SimAdapter* adapter = nullptr;
    if (const FtStatus status = enter(handle, adapter); status != FtOk) return status;
    const AdapterConfig& config = adapter->config();
    // The failure fault comes before the range check, so it applies to every offset.
    if (config.faults.eepromFails) return FtEepromReadFailed;
    if (wordOffset >= kEepromWords) return FtInvalidParameter;
    // Only the two chip-ID words hold configured values; every other offset in range reads 0xFFFF.
    value = wordOffset == chip_id::kWordHigh  ? config.eeprom43
            : wordOffset == chip_id::kWordLow ? config.eeprom44
                                              : 0xFFFF;
    return FtOk;
}

}  // namespace zaz
