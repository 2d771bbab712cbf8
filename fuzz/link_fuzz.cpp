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
#include "fuzz_ftdi.h"
#include "fuzz_log.h"

namespace {

using namespace zaz;

struct Bench {
    explicit Bench(FuzzedDataProvider& input) : in(input), api(input, clock) {}

    FuzzedDataProvider& in;
    VirtualClock clock;
    fuzz::FuzzFtdi api;
    LinkContext link{api, clock};
    fuzz::FuzzLog log;
    FtHandle handle = 0;
};

void Step(Bench& b, std::uint8_t op) {
    switch (op) {
        case 0:
            SearchAdapters(b.api, b.log);
            break;
        case 1:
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
            b.handle = 0;
            break;
        case 6: {
            // A reply buffer of exactly the asked length, so ASan sees any
            // byte written past it.
            const auto value = b.in.ConsumeIntegral<std::uint8_t>();
            const auto address = b.in.ConsumeIntegral<std::uint8_t>();
            std::vector<std::uint8_t> reply(b.in.ConsumeIntegralInRange<std::size_t>(1, 64));
            const int received =
                Exchange(b.link, b.handle, MakeFrame(value, address), reply.data(), reply.size(),
                         b.in.ConsumeIntegralInRange<std::int64_t>(0, 500));
            if (received > static_cast<int>(reply.size())) __builtin_trap();
            ReplyValid(reply.data(), received, reply.size());
            CellValue(reply.data(), received);
            DumpBytes(b.log, reply.data(), received < 0 ? 0 : static_cast<std::size_t>(received));
            break;
        }
        case 7: {
            std::vector<std::uint8_t> bytes(b.in.ConsumeIntegralInRange<std::size_t>(1, 70));
            const int received =
                ReadBytes(b.api, b.handle, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
            if (received > static_cast<int>(bytes.size())) __builtin_trap();
            break;
        }
        case 8: {
            std::vector<std::uint8_t> bytes(b.in.ConsumeIntegralInRange<std::size_t>(1, 70));
            WriteBytes(b.api, b.handle, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
            break;
        }
        case 9:
            SetCbusPins(b.api, b.handle, b.in.ConsumeIntegral<std::uint8_t>(),
                        b.in.ConsumeIntegral<std::uint8_t>());
            break;
        default:
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    Bench bench(in);
    for (int steps = 0; steps < 32 && in.remaining_bytes() > 0; ++steps) {
        Step(bench, in.ConsumeIntegralInRange<std::uint8_t>(0, 9));
    }
    return 0;
}
