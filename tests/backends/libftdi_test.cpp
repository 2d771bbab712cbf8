// The parts of the libftdi backend that run without an adapter: which chips
// count as which device type, and the read that waits for its bytes.
#ifdef ZAZODUR_HAVE_LIBFTDI

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "backends/libftdi/device_type.h"
#include "backends/libftdi/read_to_deadline.h"
#include "core/clock.h"

namespace zaz {
namespace {

// Releases outside the table, such as 0x0000 and 0x1100, give type 3.
TEST(LibFtdiDeviceType, ReleaseNumberGivesTheLibraryType) {
    struct Case {
        std::uint16_t release;
        std::uint32_t type;
    };
    const Case cases[] = {
        {0x0600, FtDevice232R},
        {0x1000, FtDeviceX},
        {0x0400, 0},
        {0x0200, 1},
        {0x0500, 4},
        {0x0700, 6},
        {0x0800, 7},
        {0x0900, 8},
        {0x0000, 3},
        {0x1100, 3},
    };
    // Writing the release in hex makes a failing case name the release as it appears in the table.
    for (const Case& c : cases) {
        EXPECT_EQ(DeviceTypeFromRelease(c.release), c.type) << std::hex << c.release;
    }
    // Product IDs 0x6001 and 0x6015 count as listed; 0x6010 and 0x6014 do not.
    EXPECT_TRUE(IsListedProduct(0x6001));
    EXPECT_TRUE(IsListedProduct(0x6015));
    EXPECT_FALSE(IsListedProduct(0x6010));  // dual-channel chips have no CBUS pins
    EXPECT_FALSE(IsListedProduct(0x6014));
}

// A line whose bytes arrive at given times on the virtual clock; a read takes
// what has arrived, at most what is asked.
class FakeLine {
public:
    // Bytes that become readable once the clock reaches atMs.
    struct Arrival {
        std::int64_t atMs;
        std::vector<std::uint8_t> bytes;
    };
    // failingCall is the 1-based number of the call that returns -1. Calls are counted from 1, so
    // with -1 no call fails.
    FakeLine(Clock& clock, std::vector<Arrival> arrivals, int failingCall)
        : clock_(clock), arrivals_(std::move(arrivals)), failingCall_(failingCall) {}

    // The call is counted first, so the chosen call fails even when bytes are waiting. Every
    // arrival due by now moves into pending, and the front of pending, at most max bytes, is
    // handed out. The rest waits for the next call. The fake never moves the clock, so any time
    // that passes is spent by the read under test.
    int readSome(std::uint8_t* dst, std::uint32_t max) {
        if (++calls_ == failingCall_) return -1;
        while (next_ < arrivals_.size() && arrivals_[next_].atMs <= clock_.nowMs()) {
            const auto& bytes = arrivals_[next_++].bytes;
            pending_.insert(pending_.end(), bytes.begin(), bytes.end());
        }
        std::uint32_t n = 0;
        for (; n < max && n < pending_.size(); ++n) dst[n] = pending_[n];
        pending_.erase(pending_.begin(), pending_.begin() + n);
        return static_cast<int>(n);
    }

private:
    Clock& clock_;
    std::vector<Arrival> arrivals_;
    int failingCall_;
    std::size_t next_ = 0;
    int calls_ = 0;
    std::vector<std::uint8_t> pending_;
};

// count is the length asked for and endMs is the clock time, counted from the start of the read,
// when the read returns. In "trickling", f0 arrives at 0, ff at 5 and ef 01 at 12. With 3 bytes
// asked, the read has f0 ff ef at 12 and ends there, leaving 01 unread. In "error after two
// bytes", call 3 fails at 1 ms, before byte 9 is due. The status is FtIoError, yet 7 and 8 still
// count as received.
TEST(LibFtdiRead, WaitsForTheBytesUpToTheTimeOut) {
    struct Case {
        const char* name;
        std::vector<FakeLine::Arrival> arrivals;
        std::uint32_t count;
        std::uint32_t timeoutMs;
        int failingCall;  // -1: none
        FtStatus status;
        std::vector<std::uint8_t> bytes;
        std::int64_t endMs;
    };
    const Case cases[] = {
        {"all at once", {{0, {0xf0, 0xff, 0xef}}}, 3, 1500, -1, FtOk, {0xf0, 0xff, 0xef}, 0},
        {"trickling",
         {{0, {0xf0}}, {5, {0xff}}, {12, {0xef, 0x01}}},
         3,
         1500,
         -1,
         FtOk,
         {0xf0, 0xff, 0xef},
         12},
        {"time-out, short", {{0, {1, 2, 3, 4, 5}}}, 42, 1500, -1, FtOk, {1, 2, 3, 4, 5}, 1500},
        {"silent line", {}, 42, 1500, -1, FtOk, {}, 1500},
        {"late bytes after time-out", {{1600, {9}}}, 1, 1500, -1, FtOk, {}, 1500},
        {"zero time-out polls once", {{1, {9}}}, 1, 0, -1, FtOk, {}, 0},
        {"error after two bytes", {{0, {7, 8}}, {3, {9}}}, 3, 1500, 3, FtIoError, {7, 8}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualClock clock;
        // The clock and all arrivals are shifted by 100 ms, and endMs is checked after taking 100
        // off again.
        clock.sleepMs(100);  // the deadline counts from the read, not from 0
        std::vector<FakeLine::Arrival> arrivals = c.arrivals;
        for (auto& a : arrivals) a.atMs += 100;
        FakeLine line(clock, arrivals, c.failingCall);
        // The 0xaa filling and the starting value 99 differ from every expected result, so a read
        // that leaves them untouched fails the checks.
        std::vector<std::uint8_t> buffer(c.count, 0xaa);
        std::uint32_t received = 99;
        const FtStatus status = ReadToDeadline(
            [&](std::uint8_t* dst, std::uint32_t max) { return line.readSome(dst, max); }, clock,
            buffer.data(), c.count, c.timeoutMs, received);
        EXPECT_EQ(status, c.status);
        ASSERT_EQ(received, c.bytes.size());
        EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + received), c.bytes);
        EXPECT_EQ(clock.nowMs() - 100, c.endMs);
    }
}

// A source that reports max + 1 bytes gives FtIoError, with received left at 0.
TEST(LibFtdiRead, SourceClaimingMoreThanAskedIsAnError) {
    VirtualClock clock;
    std::uint8_t buffer[2] = {};
    std::uint32_t received = 0;
    const FtStatus status =
        ReadToDeadline([](std::uint8_t*, std::uint32_t max) { return static_cast<int>(max) + 1; },
                       clock, buffer, 2, 1500, received);
    EXPECT_EQ(status, FtIoError);
    EXPECT_EQ(received, 0u);
}

}  // namespace
}  // namespace zaz

#endif  // ZAZODUR_HAVE_LIBFTDI
