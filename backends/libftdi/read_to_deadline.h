#pragma once
// libftdi's reads return at once with whatever the adapter has; the program
// expects a read to wait for its bytes up to the read time-out. This loop
// polls a byte source until the count is reached or the time-out passes on
// the injected clock.
#include <cstdint>

#include "core/clock.h"
#include "core/link/ftdi_api.h"

namespace zaz {

// Pause between two polls that brought nothing.
inline constexpr std::int64_t kReadPollUs = 1000;

// `readSome(dst, max)` returns the bytes it put into dst (0..max) or a
// negative value for a library error. On success `received` is 0..count; on
// an error it holds the bytes that arrived before it.
template <class ReadSome>
FtStatus ReadToDeadline(ReadSome&& readSome, Clock& clock, std::uint8_t* buffer,
                        std::uint32_t count, std::uint32_t timeoutMs, std::uint32_t& received) {
    received = 0;
    const std::int64_t deadline = clock.nowUs() + std::int64_t{timeoutMs} * 1000;
    while (received < count) {
        const std::uint32_t wanted = count - received;
        const int got = readSome(buffer + received, wanted);
        if (got < 0 || static_cast<std::uint32_t>(got) > wanted) return FtIoError;
        received += static_cast<std::uint32_t>(got);
        if (received == count || clock.nowUs() >= deadline) break;
        if (got == 0) clock.sleepUs(kReadPollUs);
    }
    return FtOk;
}

}  // namespace zaz
