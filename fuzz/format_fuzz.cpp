// The safe formatter with any format, any fallback and any arguments: a
// translated text comes from a catalog file and must never make the
// formatter read or write out of bounds.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/text/translate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string format = in.ConsumeRandomLengthString(256);
    const std::string fallback = in.ConsumeRandomLengthString(256);
    std::vector<zaz::FormatArg> args;
    const int count = in.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < count; ++i) {
        switch (in.ConsumeIntegralInRange(0, 3)) {
            case 0:
                args.emplace_back(in.ConsumeIntegral<std::int64_t>());
                break;
            case 1:
                args.emplace_back(in.ConsumeIntegral<std::uint64_t>());
                break;
            case 2:
                args.emplace_back(in.ConsumeFloatingPoint<double>());
                break;
            default:
                args.emplace_back(in.ConsumeRandomLengthString(64));
                break;
        }
    }
    const std::string out = zaz::FormatSafe(format, fallback, args);
    // A text without conversions and no arguments comes back as it is.
    if (args.empty() && format.find('%') == std::string::npos && out != format) __builtin_trap();
    return 0;
}
