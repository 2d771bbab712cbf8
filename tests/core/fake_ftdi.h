#pragma once
// A scripted adapter library for the link tests: attached adapters with their
// type, EEPROM words and busy flag, recorded calls, scripted read data and
// CBUS levels, and a log that keeps its lines. Handles are library index + 1,
// so 0 never names an adapter.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/link/ftdi_api.h"
#include "core/log.h"

namespace zaz::test {

struct FakeAdapter {
    std::uint32_t type = FtDevice232R;
    std::uint16_t word43 = 0;
    std::uint16_t word44 = 0;
    bool busy = false;          // open fails, as when another program holds it
    bool eepromFails = false;   // readEE fails
    bool accessDenied = false;  // open fails: the user lacks permission
};

// Keeps the log lines for comparison.
class RecordingLog : public Log {
public:
    std::vector<std::string> lines;
    int clears = 0;
    void addLine(const std::string& line) override { lines.push_back(line); }
    void clear() override {
        lines.clear();
        ++clears;
    }
};

class FakeFtdi : public FtdiApi {
public:
    std::vector<FakeAdapter> adapters;
    FtStatus listStatus = FtOk;

    // Every call by name, in order ("open 2", "close 3", "setBaudRate 2400", ...).
    std::vector<std::string> calls;
    std::vector<std::uint32_t> opened;  // library indices passed to open
    std::vector<std::uint8_t> writtenBytes;

    FtStatus writeStatus = FtOk;
    int writeShortBy = 0;  // bytes the library claims not to have written

    std::deque<std::uint8_t> readData;  // what arrives on the line
    FtStatus readStatus = FtOk;

    std::uint32_t txQueue = 0;  // reported by getStatus, never drains
    FtStatus statusStatus = FtOk;
    int statusCalls = 0;
    FtStatus closeStatus = FtOk;

    std::uint8_t pins = 0;  // CBUS levels returned by getBitMode
    FtStatus getBitModeStatus = FtOk;
    FtStatus setBitModeStatus = FtOk;
    std::uint8_t lastMask = 0;
    std::uint8_t lastMode = 0;

    FtStatus createDeviceInfoList(std::uint32_t& count) override {
        calls.push_back("createDeviceInfoList");
        count = static_cast<std::uint32_t>(adapters.size());
        return listStatus;
    }
    FtStatus getDeviceInfoDetail(std::uint32_t index, FtDeviceDetail& detail) override {
        if (index >= adapters.size()) return FtDeviceNotFound;
        detail.type = adapters[index].type;
        return FtOk;
    }
    FtStatus open(std::uint32_t index, FtHandle& handle) override {
        calls.push_back("open " + std::to_string(index));
        opened.push_back(index);
        if (index >= adapters.size() || adapters[index].busy || adapters[index].accessDenied) {
            return FtDeviceNotOpened;
        }
        handle = index + 1;
        return FtOk;
    }
    std::uint32_t accessDeniedCount() override {
        std::uint32_t count = 0;
        for (const FakeAdapter& a : adapters) count += a.accessDenied ? 1 : 0;
        return count;
    }
    FtStatus close(FtHandle handle) override {
        calls.push_back("close " + std::to_string(handle));
        return closeStatus;
    }
    FtStatus setBaudRate(FtHandle, std::uint32_t baud) override {
        calls.push_back("setBaudRate " + std::to_string(baud));
        return FtOk;
    }
    FtStatus setDataCharacteristics(FtHandle, std::uint8_t bits, std::uint8_t stop,
                                    std::uint8_t parity) override {
        calls.push_back("setDataCharacteristics " + std::to_string(bits) + " " +
                        std::to_string(stop) + " " + std::to_string(parity));
        return FtOk;
    }
    FtStatus setFlowControl(FtHandle, std::uint16_t flow, std::uint8_t, std::uint8_t) override {
        calls.push_back("setFlowControl " + std::to_string(flow));
        return FtOk;
    }
    FtStatus setTimeouts(FtHandle, std::uint32_t readMs, std::uint32_t writeMs) override {
        calls.push_back("setTimeouts " + std::to_string(readMs) + " " + std::to_string(writeMs));
        return FtOk;
    }
    FtStatus purge(FtHandle, std::uint32_t mask) override {
        calls.push_back("purge " + std::to_string(mask));
        return FtOk;
    }
    FtStatus write(FtHandle, const std::uint8_t* data, std::uint32_t count,
                   std::uint32_t& written) override {
        writtenBytes.insert(writtenBytes.end(), data, data + count);
        written = count - static_cast<std::uint32_t>(writeShortBy);
        return writeStatus;
    }
    FtStatus read(FtHandle, std::uint8_t* buffer, std::uint32_t count,
                  std::uint32_t& received) override {
        received = 0;
        while (received < count && !readData.empty()) {
            buffer[received++] = readData.front();
            readData.pop_front();
        }
        return readStatus;
    }
    FtStatus getStatus(FtHandle, std::uint32_t& rx, std::uint32_t& tx,
                       std::uint32_t& events) override {
        ++statusCalls;
        rx = 0;
        tx = txQueue;
        events = 0;
        return statusStatus;
    }
    FtStatus getBitMode(FtHandle, std::uint8_t& levels) override {
        levels = pins;
        return getBitModeStatus;
    }
    FtStatus setBitMode(FtHandle, std::uint8_t mask, std::uint8_t mode) override {
        lastMask = mask;
        lastMode = mode;
        return setBitModeStatus;
    }
    FtStatus readEE(FtHandle handle, std::uint32_t wordOffset, std::uint16_t& value) override {
        const FakeAdapter& adapter = adapters[handle - 1];
        if (adapter.eepromFails) return FtEepromReadFailed;
        if (wordOffset != 0x43 && wordOffset != 0x44) return FtEepromReadFailed;
        value = wordOffset == 0x43 ? adapter.word43 : adapter.word44;
        return FtOk;
    }
};

}  // namespace zaz::test
