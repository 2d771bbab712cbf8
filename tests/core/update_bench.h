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
#include "core/link/forwarding_ftdi_api.h"
#include "core/update/block_transfer.h"
#include "core/update/firmware_update.h"
#include "tests/core/fake_ftdi.h"

namespace zaz::test {

// Forwards every call to the bench and keeps each write as one frame.
class WireRecorder : public ForwardingFtdiApi {
public:
    using ForwardingFtdiApi::ForwardingFtdiApi;
    std::vector<std::vector<std::uint8_t>> writes;
    int failReadsFrom = -1;  // reads fail with a library error from this read on
    int reads = 0;

    FtStatus write(FtHandle h, const std::uint8_t* data, std::uint32_t count,
                   std::uint32_t& written) override {
        writes.emplace_back(data, data + count);
        return ForwardingFtdiApi::write(h, data, count, written);
    }
    FtStatus read(FtHandle h, std::uint8_t* buffer, std::uint32_t count,
                  std::uint32_t& received) override {
        if (failReadsFrom >= 0 && reads++ >= failReadsFrom) {
            received = 0;
            return FtIoError;
        }
        return ForwardingFtdiApi::read(h, buffer, count, received);
    }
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
