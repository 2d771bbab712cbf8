// The device operations against the simulated bench in virtual time: how
// much wall time the program itself spends on them, and how long each takes
// on the virtual clock against the floor the line and the protocol set.
//
// Counters per operation:
//   virtual_ms   duration on the virtual clock
//   line_ms      bytes on the line x 10 bits / 2400 baud
//   pauses_ms    pauses the protocol prescribes
//   device_ms    the bench device's own response time (reply delay, block programming)
//   vs_floor     virtual / (line + pauses)
//   vs_floor_dev virtual / (line + pauses + device): 1.000 means the program adds no wait
#include <benchmark/benchmark.h>

#include <string>

#include "backends/sim/bench_config.h"
#include "backends/sim/sim_bootloader.h"
#include "backends/sim/sim_ftdi.h"
#include "bench/wire_meter.h"
#include "core/clock.h"
#include "core/link/connect.h"
#include "core/link/link.h"
#include "core/log.h"
#include "core/settings/program_values.h"
#include "core/settings/settings_exchange.h"
#include "core/update/block_transfer.h"
#include "core/update/firmware_update.h"
#include "core/update/update_image.h"

namespace {

using namespace zaz;

class DiscardLog : public Log {
public:
    void addLine(const std::string&) override { ++lines; }
    void clear() override {}
    long lines = 0;
};

class QuietObserver : public TransferObserver {};

constexpr double kByteMs = 1000.0 * 10 / 2400;  // one 8N1 byte at 2400 baud

// The default bench with the device woken for service on an open link.
struct Rig {
    Rig() {
        handle = OpenAdapter(wire, kDefaultPortId, kLinkBaud);
        PowerUpForService(link, handle);
    }
    VirtualClock clock;
    SimFtdi sim{DefaultBench(), clock};
    bench::WireMeter wire{sim};
    LinkContext link{wire, clock};
    FtHandle handle = 0;
    DiscardLog log;
    ReplyBuffer buffer{};
};

// Runs `op` per iteration after `prepare` (not timed) and reports the
// virtual duration of the last run against its floor.
template <class Prepare, class Op>
void Measure(benchmark::State& state, Rig& rig, double pausesMs, double deviceMs, Prepare prepare,
             Op op) {
    std::int64_t virtualUs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        rig.wire.reset();
        const std::int64_t start = rig.clock.nowUs();
        state.ResumeTiming();
        if (!op()) {
            state.SkipWithError("the operation failed on the bench");
            return;
        }
        virtualUs = rig.clock.nowUs() - start;
    }
    const double virtualMs = virtualUs / 1000.0;
    const double lineMs = rig.wire.lineBytes() * kByteMs;
    state.counters["virtual_ms"] = virtualMs;
    state.counters["line_ms"] = lineMs;
    state.counters["pauses_ms"] = pausesMs;
    state.counters["device_ms"] = deviceMs;
    state.counters["vs_floor"] = virtualMs / (lineMs + pausesMs);
    state.counters["vs_floor_dev"] = virtualMs / (lineMs + pausesMs + deviceMs);
}

constexpr double kReplyDelayMs = kDefaultReplyDelayUs / 1000.0;

void BM_SettingsRead(benchmark::State& state) {
    Rig rig;
    Measure(
        state, rig, 0, kReplyDelayMs, [] {},
        [&] { return ReadSettings(rig.link, rig.handle, rig.buffer, rig.log, false).ok; });
}

void BM_SendWithReadBack(benchmark::State& state) {
    Rig rig;
    SettingsRecord record =
        ReadSettings(rig.link, rig.handle, rig.buffer, rig.log, false).block.settings;
    int round = 0;
    Measure(
        state, rig, 0, kReplyDelayMs,
        [&] { record[12] = static_cast<std::uint8_t>(1 + round++ % 9); },
        [&] {
            const SendResult result = SendSettings(rig.link, rig.handle, record, rig.log, [&] {
                return ReadSettings(rig.link, rig.handle, rig.buffer, rig.log, false);
            });
            return result.ok();
        });
}

// As the window connects on an open link: power cycle for service, identify,
// the pause, and the quiet settings read.
void BM_Connect(benchmark::State& state) {
    Rig rig;
    const double pausesMs = 500 + 250 + kIdentifyDelayMs + kReadAfterConnectMs;
    Measure(
        state, rig, pausesMs, 2 * kReplyDelayMs, [] {},
        [&] {
            if (PowerUpForService(rig.link, rig.handle) != PinResult::Ok) return false;
            if (IdentifyDevice(rig.link, rig.handle, rig.log, false).result !=
                IdentifyResult::Connected)
                return false;
            rig.clock.sleepMs(kReadAfterConnectMs);
            return ReadSettings(rig.link, rig.handle, rig.buffer, rig.log, false).ok;
        });
}

// A full application area: handshake, 232 blocks and the end frame.
void BM_Flash232(benchmark::State& state) {
    Rig rig;
    UpdateImage image;
    image.init();
    HexArea& app = image.application();
    for (std::size_t a = 0; a < app.bytes.size(); ++a)
        app.bytes[a] = static_cast<std::uint8_t>(a * 7 + 3);
    app.lowWritten = 0;
    app.highWritten = image::kApplicationEnd;
    QuietObserver observer;
    const int blocks = BlockCount(app);
    // The bootloader answers the handshake and every block after its programming time.
    const double deviceMs = (blocks + 1) * (kSimBlockProgramUs / 1000.0);
    Measure(
        state, rig, 0, deviceMs,
        [&] {
            PowerUpForService(rig.link, rig.handle);
            std::uint8_t echo[8] = {};
            EnterUpdateMode(rig.link, rig.handle, echo);
        },
        [&] {
            BootloaderLink boot{rig.link, rig.handle, rig.log};
            return ProgramBlocks(boot, image, observer) == TransferOutcome::Programmed;
        });
    state.counters["blocks"] = blocks;
}

}  // namespace

BENCHMARK(BM_Flash232)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettingsRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SendWithReadBack)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Connect)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
