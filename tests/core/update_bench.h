#pragma once
// The simulated bench for firmware-update tests: the default bench in
// virtual time behind a recorder of every byte written, a device already in
// its bootloader, and an observer that keeps what the window would show.
#include <cstdint>
#include <string>
#include <vector>

#include "backends/sim/bench_config.h"
#include "backends/sim/sim_ftdi.h"
#include "core/link/connect.h"
#include "core/update/block_transfer.h"
#include "core/update/firmware_update.h"
#include "tests/core/fake_ftdi.h"

namespace zaz::test {

// Forwards every call to the bench and keeps each write as one frame.
class WireRecorder : public FtdiApi {
public:
    explicit WireRecorder(FtdiApi& inner) : inner_(inner) {}
    std::vector<std::vector<std::uint8_t>> writes;
    int failReadsFrom = -1;  // reads fail with a library error from this read on
    int reads = 0;

    FtStatus createDeviceInfoList(std::uint32_t& n) override {
        return inner_.createDeviceInfoList(n);
    }
    FtStatus getDeviceInfoDetail(std::uint32_t i, FtDeviceDetail& d) override {
        return inner_.getDeviceInfoDetail(i, d);
    }
    FtStatus open(std::uint32_t i, FtHandle& h) override { return inner_.open(i, h); }
    FtStatus close(FtHandle h) override { return inner_.close(h); }
    FtStatus setBaudRate(FtHandle h, std::uint32_t b) override { return inner_.setBaudRate(h, b); }
    FtStatus setDataCharacteristics(FtHandle h, std::uint8_t w, std::uint8_t s,
                                    std::uint8_t p) override {
        return inner_.setDataCharacteristics(h, w, s, p);
    }
    FtStatus setFlowControl(FtHandle h, std::uint16_t f, std::uint8_t on,
                            std::uint8_t off) override {
        return inner_.setFlowControl(h, f, on, off);
    }
    FtStatus setTimeouts(FtHandle h, std::uint32_t r, std::uint32_t w) override {
        return inner_.setTimeouts(h, r, w);
    }
    FtStatus purge(FtHandle h, std::uint32_t m) override { return inner_.purge(h, m); }
    FtStatus write(FtHandle h, const std::uint8_t* data, std::uint32_t count,
                   std::uint32_t& written) override {
        writes.emplace_back(data, data + count);
        return inner_.write(h, data, count, written);
    }
    FtStatus read(FtHandle h, std::uint8_t* buffer, std::uint32_t count,
                  std::uint32_t& received) override {
        if (failReadsFrom >= 0 && reads++ >= failReadsFrom) {
            received = 0;
            return FtIoError;
        }
        return inner_.read(h, buffer, count, received);
    }
    FtStatus getStatus(FtHandle h, std::uint32_t& rx, std::uint32_t& tx,
                       std::uint32_t& ev) override {
        return inner_.getStatus(h, rx, tx, ev);
    }
    FtStatus getBitMode(FtHandle h, std::uint8_t& pins) override {
        return inner_.getBitMode(h, pins);
    }
    FtStatus setBitMode(FtHandle h, std::uint8_t m, std::uint8_t mode) override {
        return inner_.setBitMode(h, m, mode);
    }
    FtStatus readEE(FtHandle h, std::uint32_t o, std::uint16_t& v) override {
        return inner_.readEE(h, o, v);
    }

private:
    FtdiApi& inner_;
};

// Keeps every line, also those that a clear removed from the console, with
// "<clear>" where the clear happened.
class HistoryLog : public RecordingLog {
public:
    std::vector<std::string> history;
    void addLine(const std::string& line) override {
        history.push_back(line);
        RecordingLog::addLine(line);
    }
    void clear() override {
        history.push_back("<clear>");
        RecordingLog::clear();
    }
};

// Keeps what the window would show during a transfer.
class RecordingObserver : public TransferObserver {
public:
    int progressMaximum = -1;
    bool progressVisible = false;
    std::vector<int> blocksStarted;
    std::vector<BlockColour> colours;
    std::vector<Beep> beeps;
    bool coloursReset = false;

    void progressStarted(int blockCount) override {
        progressMaximum = blockCount;
        progressVisible = true;
    }
    void blockStarting(int index, BlockColour colour) override {
        blocksStarted.push_back(index);
        colours.push_back(colour);
    }
    void linkColoursReset() override { coloursReset = true; }
    void beep(Beep kind) override { beeps.push_back(kind); }
    void progressEnded() override { progressVisible = false; }
};

// The default bench with the device in manager mode, ready for the
// update-mode command, or already in its bootloader.
struct UpdateBench {
    explicit UpdateBench(BenchConfig config = DefaultBench()) : bench(std::move(config), clock) {}

    // Powers the device up for the manager over `handle` (opened if 0).
    void connect() {
        if (handle == 0) handle = OpenAdapter(wire, kDefaultPortId, kLinkBaud);
        PowerUpForService(link, handle);
    }
    // Connects and sends the update-mode command; the link stays open.
    void enterBootloader() {
        connect();
        std::uint8_t buffer[8] = {};
        EnterUpdateMode(link, handle, buffer);
        wire.writes.clear();
    }
    SimDevice& device() { return *bench.device(); }

    VirtualClock clock;
    SimFtdi bench;
    WireRecorder wire{bench};
    LinkContext link{wire, clock};
    FtHandle handle = 0;
    HistoryLog log;
    RecordingObserver observer;
};

// An update image with `bytes` written from address 0 on (value = address
// low byte), or nothing written when empty.
inline UpdateImage ImageWithData(std::uint32_t highWritten) {
    UpdateImage image;
    image.init();
    HexArea& app = image.application();
    for (std::uint32_t a = 0; a <= highWritten && a <= app.end; ++a) {
        app.bytes[a] = static_cast<std::uint8_t>(a * 7 + 3);
    }
    app.lowWritten = 0;
    app.highWritten = highWritten;
    return image;
}

}  // namespace zaz::test
