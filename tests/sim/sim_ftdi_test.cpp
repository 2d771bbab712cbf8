/*
 * Exercises SimFtdi, the simulated adapter library, together with its simulated device on a
 * virtual clock. The SimBench fixture opens a line at 2400 baud 8N1 and drives the CBUS pins to
 * power-cycle the device. It then exchanges frames: every sent byte comes back as an echo,
 * followed by the device's reply. Because time is virtual, the tests can assert elapsed
 * microseconds exactly and cut power partway through a reply. The tests cover power-up mode,
 * status block layout, cells and calibration, partial frames, timing, purge, line settings,
 * injected faults, and adapter listing.
 */
#include "backends/sim/sim_ftdi.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/clock.h"
#include "core/link/frames.h"
#include "core/link/link.h"
#include "core/settings/device_cells.h"
#include "core/settings/status_block.h"

namespace zaz {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One byte is 10 bits (start, 8 data, stop), so it takes 1e7/2400 = 4166.67 µs. Integer division
// drops the fraction, so this value is only good for rough checks.
constexpr std::int64_t kByteUs = 1'000'000 * 10 / 2400;  // 4166 µs, for rough checks

// Pin masks: all four pins outputs, levels in the lower nibble.
constexpr std::uint8_t kAllLow = 0xF0;
// Bit 3 is the mode line and bit 2 is the supply. The 0x04 read back after a power cycle shows the
// supply alone high.
constexpr std::uint8_t kModeOnly = 0xF8;
constexpr std::uint8_t kSupplyAndMode = 0xFC;
constexpr std::uint8_t kSupplyOnly = 0xF4;

class SimBench : public ::testing::Test {
protected:
    // Each call replaces sim and its device, so a test can start again with another bench.
    void start(BenchConfig bench = DefaultBench()) {
        sim = std::make_unique<SimFtdi>(std::move(bench), clock);
    }

    // The device listens only at 2400 8N1, and a freshly opened line does not run at that speed.
    FtHandle openLine(std::uint32_t index = 0) {
        FtHandle h = 0;
        EXPECT_EQ(sim->open(index, h), FtOk);
        EXPECT_EQ(sim->setBaudRate(h, 2400), FtOk);
        EXPECT_EQ(sim->setDataCharacteristics(h, kFtBits8, kFtStopBits1, kFtParityNone), FtOk);
        return h;
    }

    // The connect sequence's pin steps: supply off, then on with the mode
    // line as given, then the mode line low again.
    void powerCycle(bool modeHigh) {
        ASSERT_EQ(sim->setBitMode(handle, kAllLow, kFtBitModeCbusBitbang), FtOk);
        clock.sleepMs(500);
        // The mode line is raised before the supply, so it is already high when power returns. The
        // 250 ms that follows is the hold time before it drops.
        ASSERT_EQ(sim->setBitMode(handle, modeHigh ? kModeOnly : kAllLow, 0x20), FtOk);
        ASSERT_EQ(sim->setBitMode(handle, modeHigh ? kSupplyAndMode : kSupplyOnly, 0x20), FtOk);
        clock.sleepMs(250);
        ASSERT_EQ(sim->setBitMode(handle, kSupplyOnly, 0x20), FtOk);
    }

    void connect() {
        handle = openLine();
        powerCycle(true);
    }

    // A read that times out returns fewer bytes, so the buffer is cut to what arrived.
    Bytes readBytes(std::uint32_t count) {
        Bytes buffer(count);
        std::uint32_t received = 0;
        EXPECT_EQ(sim->read(handle, buffer.data(), count, received), FtOk);
        buffer.resize(received);
        return buffer;
    }

    void send(const Bytes& bytes) {
        std::uint32_t written = 0;
        ASSERT_EQ(
            sim->write(handle, bytes.data(), static_cast<std::uint32_t>(bytes.size()), written),
            FtOk);
        ASSERT_EQ(written, bytes.size());
    }

    // Sends a frame, checks its echo, returns up to `replyLength` reply bytes.
    Bytes exchange(const Frame& frame, std::uint32_t replyLength) {
        send(Bytes(frame.begin(), frame.end()));
        EXPECT_EQ(readBytes(3), Bytes(frame.begin(), frame.end())) << "echo";
        return readBytes(replyLength);
    }

    // The expected length is the reply's own length, so a short reply is checked only as far as it
    // goes.
    static bool CheckOk(const Bytes& reply) {
        return ReplyValid(reply.data(), static_cast<int>(reply.size()), reply.size());
    }

    VirtualClock clock;
    std::unique_ptr<SimFtdi> sim;
    FtHandle handle = 0;
};

// Opening alone leaves the pins idle, which powers the device in operating mode, and there it
// doesn't answer. Only a power-up with the mode line high brings the manager that answers
// identify.
TEST_F(SimBench, AnswersOnlyAfterPowerUpWithModeLineHigh) {
    start();
    handle = openLine();
    SimDevice& device = *sim->device();
    EXPECT_EQ(device.mode(), SimDevice::Mode::Operating);  // idle pins power it
    EXPECT_TRUE(exchange(CommandFrame(frame::kCmdIdentify), 5).empty());

    powerCycle(false);
    EXPECT_EQ(device.mode(), SimDevice::Mode::Operating);
    EXPECT_TRUE(exchange(CommandFrame(frame::kCmdIdentify), 5).empty());

    powerCycle(true);  // leaves the mode line low again
    std::uint8_t pins = 0;
    ASSERT_EQ(sim->getBitMode(handle, pins), FtOk);
    EXPECT_EQ(pins, 0x04);
    EXPECT_EQ(exchange(CommandFrame(frame::kCmdIdentify), 5),
              (Bytes{0x2A, 0x12, 0x35, 0x36, 0xA7}));

    ASSERT_EQ(sim->setBitMode(handle, kAllLow, 0x20), FtOk);  // supply off
    EXPECT_FALSE(device.powered());
    EXPECT_TRUE(exchange(CommandFrame(frame::kCmdIdentify), 5).empty());

    // Back on by the idle levels (bit mode reset): operating mode again.
    ASSERT_EQ(sim->setBitMode(handle, 0x00, kFtBitModeReset), FtOk);
    EXPECT_EQ(device.mode(), SimDevice::Mode::Operating);
}

// This frame's reply is the 42-byte status block. Twenty byte times after the echo, minus the
// device's 1 ms, roughly 19 bytes have arrived. Cutting power drops the rest, hence the 15 to 25
// window.
TEST_F(SimBench, PowerLossDropsAReplyStillOnItsWay) {
    start();
    connect();
    send(Bytes{0xFE, 0xFF, 0xFD});
    EXPECT_EQ(readBytes(3).size(), 3u);
    clock.sleepUs(20 * kByteUs);  // half the status block has arrived
    ASSERT_EQ(sim->setBitMode(handle, kAllLow, 0x20), FtOk);
    const Bytes part = readBytes(42);
    EXPECT_GT(part.size(), 15u);
    EXPECT_LT(part.size(), 25u);
}

// Block layout: the first 16 bytes mirror the cells, followed by references, counter,
// measurements, status byte, then four identity bytes before the check byte. 42, 0x12, 0x35, 54
// are the identify reply 0x2A 0x12 0x35 0x36 without its check byte.
TEST_F(SimBench, StatusBlockCarriesTheDeviceState) {
    start();
    connect();
    const Bytes block = exchange(CommandFrame(frame::kCmdReadAll), 42);
    ASSERT_EQ(block.size(), 42u);
    EXPECT_TRUE(CheckOk(block));
    namespace sb = status_block;
    const DeviceConfig config = DefaultDevice();
    EXPECT_TRUE(std::equal(block.begin(), block.begin() + 16, config.cells.begin()));
    EXPECT_EQ(sb::Word(block.data(), sb::kReference0), config.references[0]);
    EXPECT_EQ(sb::Word(block.data(), sb::kReference2), config.references[2]);
    // The read-all being answered is itself counted before the block is built, hence +1.
    EXPECT_EQ(sb::Word(block.data(), sb::kCounter + 2), config.counter + 1);  // counts read-alls
    EXPECT_EQ(sb::Word(block.data(), sb::kTK), config.measurements.tk);
    EXPECT_EQ(sb::Word(block.data(), sb::kToff), config.measurements.toff);
    EXPECT_EQ(block[sb::kStatusByte], config.status);
    EXPECT_EQ(Bytes(block.begin() + sb::kIdentity, block.begin() + sb::kCheck),
              (Bytes{42, 0x12, 0x35, 54}));
    EXPECT_EQ(exchange(CommandFrame(frame::kCmdVersion), 5), (Bytes{0x2A, 0x12, 0x35, 0x36, 0xA7}));

    BenchConfig sensitive = DefaultBench();
    // A sensitive device reports zero measurements, yet the block still passes its check.
    sensitive.adapters[0].device->sensitivity = true;
    start(sensitive);
    connect();
    const Bytes zeros = exchange(CommandFrame(frame::kCmdReadAll), 42);
    ASSERT_TRUE(CheckOk(zeros));
    EXPECT_TRUE(std::all_of(zeros.begin() + sb::kMeasurementsBegin,
                            zeros.begin() + sb::kMeasurementsEnd, [](auto b) { return b == 0; }));
}

TEST_F(SimBench, CellsCalibrationAndUnansweredFrames) {
    start();
    connect();
    SimDevice& device = *sim->device();
    // A cell write gets no reply. A cell read returns the value twice.
    EXPECT_TRUE(exchange(CellWriteFrame(0x37, 0xE7), 2).empty());
    EXPECT_EQ(exchange(CellReadFrame(0xE7), 2), (Bytes{0x37, 0x37}));
    EXPECT_EQ(exchange(CellReadFrame(0xFF), 2), (Bytes{0x01, 0x01}));  // update count

    // Calibration at reaction speed 2, then 0: references renewed, one count.
    const int calibrations = device.cell(cells::kCalibrationCount);
    exchange(CellWriteFrame(2, cells::kReaction), 0);
    // The reply is a big-endian word plus a check byte. 0x3B9C = 15260, and 0x3B + 0x9C = 0xD7.
    EXPECT_EQ(exchange(CommandFrame(frame::kCmdMeasure), 3), (Bytes{0x3B, 0x9C, 0xD7}));  // 15260
    exchange(CellWriteFrame(0, cells::kReaction), 0);
    EXPECT_TRUE(CheckOk(exchange(CommandFrame(frame::kCmdMeasure), 3)));
    EXPECT_EQ(device.reference(2), 15260);
    EXPECT_EQ(device.reference(0), 15050);
    EXPECT_EQ(device.cell(cells::kCalibrationCount), calibrations + 1);

    // Unanswered: unknown command, a bad check byte. (The bootloader start
    // answers and leaves the manager: see the bootloader tests.)
    EXPECT_TRUE(exchange(CommandFrame(0x55), 1).empty());
    // 0x11 + 0x05 = 0x16, not 0x17, so the frame is ignored and cell 5 keeps its value.
    EXPECT_TRUE(exchange(Frame{0x11, 0x05, 0x17}, 2).empty());
    EXPECT_NE(device.cell(5), 0x11);
    // The device is still in step with the frames after all that.
    EXPECT_EQ(exchange(CommandFrame(frame::kCmdIdentify), 5).size(), 5u);
}

TEST_F(SimBench, CutFrameIsDroppedAfterAPause) {
    start();
    connect();
    // Two bytes of a three-byte frame. The device echoes them and waits. After the 100 ms pause it
    // drops the partial frame, so the next frame is read from its first byte.
    send(Bytes{0xF0, 0xFF});  // one byte lost
    EXPECT_EQ(readBytes(2).size(), 2u);
    clock.sleepMs(100);
    EXPECT_EQ(exchange(CommandFrame(frame::kCmdIdentify), 5).size(), 5u);
}

TEST_F(SimBench, ByteTiming) {
    start();
    connect();
    std::int64_t begin = clock.nowUs();
    // With nothing to read, the call waits out the default read timeout of 1.5 s.
    EXPECT_TRUE(readBytes(42).empty());
    EXPECT_EQ(clock.nowUs() - begin, 1'500'000);

    send(Bytes{0xFE, 0xFF, 0xFD});
    std::uint32_t rx = 0, tx = 0, events = 0;
    ASSERT_EQ(sim->getStatus(handle, rx, tx, events), FtOk);
    // write returns without waiting. One byte time later, one byte has left the transmit queue and
    // its echo is in the receive queue.
    EXPECT_EQ(tx, 3u);  // write returned at once
    EXPECT_EQ(rx, 0u);
    clock.sleepUs(kByteUs + 1);
    ASSERT_EQ(sim->getStatus(handle, rx, tx, events), FtOk);
    EXPECT_EQ(tx, 2u);
    EXPECT_EQ(rx, 1u);

    // Shifted back so that the measurement starts at the write.
    begin = clock.nowUs() - (kByteUs + 1);
    EXPECT_EQ(readBytes(45).size(), 45u);
    // 3 echo bytes, the device's 1 ms, 42 reply bytes: 45 byte times of 4166.67 µs.
    EXPECT_EQ(clock.nowUs() - begin, 12'500 + 1'000 + 175'000);

    // 240 bytes back to back end on the exact byte count: no drift.
    begin = clock.nowUs();
    // 2400 bytes at 10 bits is 1 s, so 240 bytes take 1 s, exactly.
    send(Bytes(240, 0x00));
    EXPECT_EQ(readBytes(240).size(), 240u);
    EXPECT_EQ(clock.nowUs() - begin, 1'000'000);

    // Read timeout of 200 ms: an empty read now costs exactly that.
    ASSERT_EQ(sim->setTimeouts(handle, 200, 0), FtOk);
    begin = clock.nowUs();
    EXPECT_TRUE(readBytes(1).empty());
    EXPECT_EQ(clock.nowUs() - begin, 200'000);
}

TEST_F(SimBench, PurgeEmptiesBothQueues) {
    start();
    connect();
    // Two frames are sent. After just over one byte time only their first byte has reached the
    // device, and purge discards both queues.
    send(Bytes{0xF0, 0xFF, 0xEF, 0xF0, 0xFF, 0xEF});
    clock.sleepUs(kByteUs + 10);
    ASSERT_EQ(sim->purge(handle, kFtPurgeRx | kFtPurgeTx), FtOk);
    std::uint32_t rx = 0, tx = 0, events = 0;
    ASSERT_EQ(sim->getStatus(handle, rx, tx, events), FtOk);
    EXPECT_EQ(rx + tx, 0u);
    EXPECT_TRUE(readBytes(1).empty());  // the device never got a whole frame
    EXPECT_EQ(exchange(CommandFrame(frame::kCmdIdentify), 5).size(), 5u);
}

TEST_F(SimBench, DeviceHearsOnly2400Baud8N1) {
    start();
    FtHandle h = 0;
    // open is called directly to skip openLine's baud and format setup.
    ASSERT_EQ(sim->open(0, h), FtOk);
    handle = h;
    powerCycle(true);
    EXPECT_TRUE(exchange(CommandFrame(frame::kCmdIdentify), 5).empty());  // 9600 after open
    ASSERT_EQ(sim->setBaudRate(handle, 2400), FtOk);
    EXPECT_EQ(exchange(CommandFrame(frame::kCmdIdentify), 5).size(), 5u);
}

TEST_F(SimBench, DeviceFaults) {
    start();
    connect();
    SimDevice& device = *sim->device();

    device.corruptNextReplies(2);
    EXPECT_FALSE(CheckOk(exchange(CommandFrame(frame::kCmdIdentify), 5)));
    const Bytes cell = exchange(CellReadFrame(0), 2);
    ASSERT_EQ(cell.size(), 2u);
    EXPECT_NE(cell[0], cell[1]);
    EXPECT_TRUE(CheckOk(exchange(CommandFrame(frame::kCmdReadAll), 42)));

    device.setCellStuck(9, true);
    exchange(CellWriteFrame(4, 9), 0);
    exchange(CellWriteFrame(4, 10), 0);
    EXPECT_EQ(device.cell(9), 1);
    EXPECT_EQ(device.cell(10), 4);

    device.setSilent(true);
    EXPECT_TRUE(exchange(CommandFrame(frame::kCmdIdentify), 5).empty());  // the echo still comes
    device.setSilent(false);
    EXPECT_EQ(exchange(CommandFrame(frame::kCmdIdentify), 5).size(), 5u);
}

// Index 0 is another chip type. Index 1 is opened elsewhere. Index 2 has a port id above the
// signed 32-bit range. Index 3 is plain with a device. Listing must keep only 2 and 3 and report
// their library indices.
BenchConfig FourAdapters() {
    BenchConfig bench;
    AdapterConfig other = DefaultAdapter(11);
    other.type = 6;
    AdapterConfig busy = DefaultAdapter(22);
    busy.faults.busy = true;
    AdapterConfig x = DefaultAdapter(4000000001u);
    x.type = 9;
    AdapterConfig plain = DefaultAdapter(44);
    plain.device = DefaultDevice();
    bench.adapters = {other, busy, x, plain};
    return bench;
}

TEST_F(SimBench, ListsAdaptersLikeTheLibrary) {
    start(FourAdapters());
    std::uint32_t count = 0;
    ASSERT_EQ(sim->createDeviceInfoList(count), FtOk);
    EXPECT_EQ(count, 4u);
    FtDeviceDetail detail;
    ASSERT_EQ(sim->getDeviceInfoDetail(0, detail), FtOk);
    EXPECT_EQ(detail.type, 6u);
    ASSERT_EQ(sim->getDeviceInfoDetail(1, detail), FtOk);
    // Bit 0 of flags marks an adapter that is opened elsewhere.
    EXPECT_EQ(detail.flags & 1, 1u);  // opened elsewhere
    EXPECT_EQ(sim->getDeviceInfoDetail(4, detail), FtDeviceNotFound);

    FtHandle h = 0;
    // An adapter that is busy elsewhere, or already open in this process, can't be opened. After
    // close, the handle, like handle 0, is rejected by every call.
    EXPECT_EQ(sim->open(1, h), FtDeviceNotOpened);
    ASSERT_EQ(sim->open(3, h), FtOk);
    EXPECT_EQ(sim->open(3, h), FtDeviceNotOpened);  // already open here
    ASSERT_EQ(sim->close(h), FtOk);
    EXPECT_EQ(sim->close(h), FtInvalidHandle);
    std::uint8_t pins = 0;
    EXPECT_EQ(sim->getBitMode(h, pins), FtInvalidHandle);
    EXPECT_EQ(sim->getBitMode(0, pins), FtInvalidHandle);

    const auto entries = ListAdapters(*sim, 50);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].portId, 4000000001u);
    EXPECT_EQ(entries[0].libraryIndex, 2u);
    EXPECT_EQ(entries[1].portId, 44u);
    EXPECT_EQ(entries[1].libraryIndex, 3u);
}

TEST_F(SimBench, AdapterFaults) {
    start(FourAdapters());
    // An adapter whose EEPROM can't be read drops out of the listing.
    sim->adapter(2).setEepromFails(true);
    auto entries = ListAdapters(*sim, 50);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].portId, 44u);

    handle = OpenAdapter(*sim, 44, 2400);
    ASSERT_NE(handle, 0u);
    powerCycle(true);
    // Two more calls are let through, here the write and the echo read. The next read finds the
    // adapter gone: an I/O error, no bytes, and the device loses power.
    sim->adapter(3).vanishAfterCalls(2);
    send(Bytes{0xF0, 0xFF, 0xEF});
    EXPECT_EQ(readBytes(3).size(), 3u);
    std::uint32_t received = 0;
    std::uint8_t buffer[5];
    EXPECT_EQ(sim->read(handle, buffer, 5, received), FtIoError);
    EXPECT_EQ(received, 0u);
    EXPECT_FALSE(sim->device()->powered());
    EXPECT_EQ(sim->close(handle), FtIoError);
    EXPECT_EQ(sim->close(handle), FtInvalidHandle);  // but the handle is released

    std::uint32_t count = 0;
    ASSERT_EQ(sim->createDeviceInfoList(count), FtOk);
    // The vanished adapter no longer counts, and index 2 still fails its EEPROM read, so nothing
    // is listed.
    EXPECT_EQ(count, 3u);
    EXPECT_TRUE(ListAdapters(*sim, 50).empty());
}

}  // namespace
}  // namespace zaz
