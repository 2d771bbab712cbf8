// The link layer and the device operations over an adapter library that
// answers every call from the fuzzer's input. The input is a script: each
// step picks an operation, and the library's answers follow from the rest.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/link/adapter_search.h"
#include "core/link/connect.h"
#include "core/link/frames.h"
#include "core/link/link.h"
#include "core/settings/program_values.h"
#include "core/service/calibration.h"
#include "core/service/eeprom_cells.h"
#include "core/service/version_info.h"
#include "core/settings/settings_exchange.h"
#include "core/update/block_transfer.h"
#include "core/update/firmware_update.h"
#include "core/update/update_image.h"
#include "fuzz_ftdi.h"
#include "fuzz_log.h"

namespace {

using namespace zaz;

// Everything one input's steps share: the input, a virtual clock, an adapter library that draws
// its answers from that same input, the link over both, a bounded log, the open handle (0 when
// none) and a reply buffer. The members are built in the order they are declared, so clock exists
// before api and link take it, and api exists before link takes it.
struct Bench {
    explicit Bench(FuzzedDataProvider& input) : in(input), api(input, clock) {}

    FuzzedDataProvider& in;
    VirtualClock clock;
    fuzz::FuzzFtdi api;
    LinkContext link{api, clock};
    fuzz::FuzzLog log;
    FtHandle handle = 0;
    ReplyBuffer buffer{};
};

// Takes at most 16 bytes, copied from index 0 on; when the input runs short, the rest of the
// record keep what SettingsRecord's default construction gives them.
SettingsRecord AnyRecord(FuzzedDataProvider& in) {
    SettingsRecord record;
    const std::vector<std::uint8_t> bytes = in.ConsumeBytes<std::uint8_t>(16);
    for (std::size_t i = 0; i < bytes.size(); ++i) record[i] = bytes[i];
    return record;
}

// Every hook draws from the same input, so the script also decides what Calibrate learns midway.
// readSettings gives no value when the device read fails and otherwise a value from 0 to 2.
// ensureLink always asks for port ID 1. today draws day and month independently, so dates such as
// 31 February reach Calibrate.
void Calibration(Bench& b) {
    CalibrationHooks hooks;
    hooks.readSettings = [&b]() -> std::optional<int> {
        if (!ReadSettings(b.link, b.handle, b.buffer, b.log, false).ok) return std::nullopt;
        return b.in.ConsumeIntegralInRange(0, 2);
    };
    hooks.ensureLink = [&b] {
        EnsureLink(b.api, b.handle, 1, kLinkBaud);
        return b.handle;
    };
    hooks.today = [&b] {
        return CalendarDate{b.in.ConsumeIntegralInRange(1990, 2300),
                            b.in.ConsumeIntegralInRange(1, 12), b.in.ConsumeIntegralInRange(1, 31)};
    };
    // Three arbitrary bytes, drawn after the hooks are set up and before Calibrate runs.
    const TesterMark mark = {b.in.ConsumeIntegral<std::uint8_t>(),
                             b.in.ConsumeIntegral<std::uint8_t>(),
                             b.in.ConsumeIntegral<std::uint8_t>()};
    Calibrate(b.link, b.buffer, b.log, hooks, mark);
}

// An application area written up to any address, with any bytes.
void Flash(Bench& b) {
    // An image that fails to initialise leaves nothing to program, so the step does nothing.
    UpdateImage image;
    if (!image.init()) return;
    HexArea& area = image.application();
    // The low and high marks are drawn independently, so either can be the larger one, for example
    // low 0x4000 and high 0x100.
    area.lowWritten = b.in.ConsumeIntegralInRange<std::uint32_t>(0, image::kApplicationEnd);
    area.highWritten = b.in.ConsumeIntegralInRange<std::uint32_t>(0, image::kApplicationEnd);
    const std::vector<std::uint8_t> bytes = b.in.ConsumeBytes<std::uint8_t>(64);
    // Index i * 61 modulo the area size spreads the at most 64 bytes over the area; byte 2, for
    // example, lands at 122 when the area is larger than that.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        area.bytes[i * 61 % area.bytes.size()] = bytes[i];
    // The device is switched to update mode first; the bootloader link then carries the block
    // transfer over the same handle and log.
    EnterUpdateMode(b.link, b.handle, b.buffer.data());
    BootloaderLink boot{b.link, b.handle, b.log};
    TransferObserver observer;
    ProgramBlocks(boot, image, observer);
    image.release();
}

// Runs one script step. Ops 18 and below each choose one operation; the only caller passes 0 to
// 18, so the default branch is not reached from there.
void Step(Bench& b, std::uint8_t op) {
    switch (op) {
        case 0:
            SearchAdapters(b.api, b.log);
            break;
        case 1:
            // Any 32-bit port ID, not only the ones a search has reported.
            EnsureLink(b.api, b.handle, b.in.ConsumeIntegral<std::uint32_t>(), kLinkBaud);
            break;
        case 2:
            PowerUpForService(b.link, b.handle);
            break;
        case 3:
            IdentifyDevice(b.link, b.handle, b.log, b.in.ConsumeBool());
            break;
        case 4:
            PowerUpForOperation(b.link, b.handle, b.log);
            break;
        case 5:
            CloseAdapter(b.link, b.handle);
            // Later steps see no open adapter and start again from handle 0.
            b.handle = 0;
            break;
        case 6: {
            // A reply buffer of exactly the asked length, so ASan sees any
            // byte written past it.
            const auto value = b.in.ConsumeIntegral<std::uint8_t>();
            const auto address = b.in.ConsumeIntegral<std::uint8_t>();
            // The asked reply length is 1 to 64 and the time-out 0 to 500 ms; Exchange must never
            // report more bytes than were asked.
            std::vector<std::uint8_t> reply(b.in.ConsumeIntegralInRange<std::size_t>(1, 64));
            const int received =
                Exchange(b.link, b.handle, MakeFrame(value, address), reply.data(), reply.size(),
                         b.in.ConsumeIntegralInRange<std::int64_t>(0, 500));
            if (received > static_cast<int>(reply.size())) __builtin_trap();
            // ReplyValid and CellValue get the raw count, negative failure values included; only
            // the dump clamps a negative count to zero bytes.
            ReplyValid(reply.data(), received, reply.size());
            CellValue(reply.data(), received);
            DumpBytes(b.log, reply.data(), received < 0 ? 0 : static_cast<std::size_t>(received));
            break;
        }
        case 7: {
            // The same bound applies to the raw read: more than 1 to 70 requested bytes is a
            // finding.
            std::vector<std::uint8_t> bytes(b.in.ConsumeIntegralInRange<std::size_t>(1, 70));
            const int received =
                ReadBytes(b.api, b.handle, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
            if (received > static_cast<int>(bytes.size())) __builtin_trap();
            break;
        }
        case 8: {
            std::vector<std::uint8_t> bytes(b.in.ConsumeIntegralInRange<std::size_t>(1, 70));
            // The vector starts zeroed, so the written bytes are always zeros; only the length
            // comes from the input.
            WriteBytes(b.api, b.handle, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
            break;
        }
        case 9:
            SetCbusPins(b.api, b.handle, b.in.ConsumeIntegral<std::uint8_t>(),
                        b.in.ConsumeIntegral<std::uint8_t>());
            break;
        case 10:
            ReadSettings(b.link, b.handle, b.buffer, b.log, b.in.ConsumeBool());
            break;
        case 11: {
            const SettingsRecord record = AnyRecord(b.in);
            // The callback reads the settings back with the flag false, using the bench's own
            // buffer and log.
            SendSettings(b.link, b.handle, record, b.log,
                         [&b] { return ReadSettings(b.link, b.handle, b.buffer, b.log, false); });
            break;
        }
        case 12:
            Calibration(b);
            break;
        case 13:
            CheckVersion(b.link, b.handle, b.buffer, b.log);
            break;
        case 14:
            ReadDeviceInfo(b.link, b.handle, b.buffer, b.log);
            break;
        case 15:
            ReadCell(b.link, b.handle, b.buffer, b.in.ConsumeIntegral<std::uint8_t>(),
                     kCellReadPauseMs);
            break;
        case 16:
            WriteCell(b.link, b.handle, b.in.ConsumeIntegral<std::uint8_t>(),
                      b.in.ConsumeIntegral<std::uint8_t>());
            break;
        case 17: {
            // The first number and each further one the callback gives span every byte value, plus
            // -2, -1 and 256 to 260.
            const int first = b.in.ConsumeIntegralInRange(-2, 260);
            ListCells(b.link, b.handle, b.buffer, b.log, first,
                      [&b] { return b.in.ConsumeIntegralInRange(-2, 260); });
            break;
        }
        case 18:
            Flash(b);
            break;
        default:
            break;
    }
}

}  // namespace

// Each input gets a fresh Bench and runs at most 32 steps, stopping early once the input has no
// bytes left; each step first takes one byte to pick the operation from 0 to 18.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    Bench bench(in);
    for (int steps = 0; steps < 32 && in.remaining_bytes() > 0; ++steps) {
        Step(bench, in.ConsumeIntegralInRange<std::uint8_t>(0, 18));
    }
    return 0;
}
