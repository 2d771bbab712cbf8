#pragma once
// Counts the bytes that cross the line: every byte the program writes, and
// every byte it reads back (echoes and device replies). Everything else is
// passed through unchanged.
#include <cstdint>

#include "core/link/forwarding_ftdi_api.h"

namespace zaz::bench {

class WireMeter : public ForwardingFtdiApi {
public:
    using ForwardingFtdiApi::ForwardingFtdiApi;

    std::int64_t written = 0;
    std::int64_t received = 0;
    void reset() { written = received = 0; }
    // Bytes on the line: what was sent, plus the replies beyond the echoes,
    // which arrive while the frame is still being sent.
    std::int64_t lineBytes() const {
        return written + (received > written ? received - written : 0);
    }

    FtStatus write(FtHandle h, const std::uint8_t* data, std::uint32_t count,
                   std::uint32_t& done) override {
        const FtStatus status = ForwardingFtdiApi::write(h, data, count, done);
        written += done;
        return status;
    }
    FtStatus read(FtHandle h, std::uint8_t* buffer, std::uint32_t count,
                  std::uint32_t& got) override {
        const FtStatus status = ForwardingFtdiApi::read(h, buffer, count, got);
        received += got;
        return status;
    }
};

}  // namespace zaz::bench
