// The bench-file reader with any text; every bench it accepts is then
// searched, and each adapter it lists is connected, identified and
// disconnected, in virtual time.
#include <cstdint>
#include <string_view>

#include "backends/sim/bench_config.h"
#include "backends/sim/sim_ftdi.h"
#include "core/link/adapter_search.h"
#include "core/link/connect.h"
#include "core/link/link.h"
#include "fuzz_log.h"

namespace {

using namespace zaz;

void ConnectEach(SimFtdi& api, VirtualClock& clock, fuzz::FuzzLog& log) {
    LinkContext link{api, clock};
    for (const AdapterEntry& entry : SearchAdapters(api, log)) {
        FtHandle handle = 0;
        if (!EnsureLink(api, handle, entry.portId, kLinkBaud)) continue;
        PowerUpForService(link, handle);
        IdentifyDevice(link, handle, log, true);
        PowerUpForOperation(link, handle, log);
        CloseAdapter(link, handle);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    BenchConfig config;
    std::string error;
    if (!ParseBenchText(text, config, error)) return 0;
    // Benches with hundreds of adapters are valid but only slow the search
    // down; the reader itself has seen the whole text above.
    if (config.adapters.size() > 64) return 0;
    VirtualClock clock;
    SimFtdi api(config, clock);
    fuzz::FuzzLog log;
    ConnectEach(api, clock, log);
    return 0;
}
