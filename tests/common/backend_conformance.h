#pragma once
// What every adapter library behind FtdiApi must do alike, as one table of
// rows: the simulated bench (core_tests), the D2XX backend on its stand-in
// ftd2xx.dll (tests/d2xx) and the libftdi backend on the USB model
// (tests/usbmodel) each run every row on a bench of their own.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/link/connect.h"
#include "core/link/ftdi_api.h"
#include "core/link/link.h"
#include "core/log.h"

namespace zaz::test {

// The adapter library under test and the bench behind it.
class ConformanceBench {
public:
    virtual ~ConformanceBench() = default;
    // A fresh library, as after a program start, on the bench that the
    // bench-file text describes.
    FtdiApi& serve(const std::string& benchText) {
        api_.reset();
        load(benchText);
        api_ = makeApi();
        return *api_;
    }
    // Adapter `index` (from 0) of the bench served is unplugged.
    virtual void unplug(int index) = 0;
    // The clock the library and the link run on.
    virtual Clock& benchClock() = 0;
    // Whether the library lists adapters of other chip types too, and marks
    // in its list an adapter that this process holds open.
    virtual bool listsOtherChipTypes() const { return true; }
    virtual bool marksOwnOpenAdapters() const { return true; }

protected:
    // The stand-in serves the bench from now on.
    virtual void load(const std::string& benchText) = 0;
    virtual std::unique_ptr<FtdiApi> makeApi() = 0;

private:
    std::unique_ptr<FtdiApi> api_;
};

struct ConformanceRow {
    const char* name;
    void (*run)(ConformanceBench& bench);
};

struct ConformanceLog : Log {
    std::vector<std::string> lines;
    void addLine(const std::string& line) override { lines.push_back(line); }
    void clear() override { lines.clear(); }
};

// Only 232R and FT-X adapters are listed, with the port-ID from their
// EEPROM and their place in the library's list; one whose EEPROM cannot be
// read, one another program holds and one of another type are left out.
inline void ListsTheUsableAdaptersWithTheirDetails(ConformanceBench& bench) {
    FtdiApi& api = bench.serve(
        "[adapter1]\nport_id = 4000000002\nserial = A5XK3B1Q\ndescription = FT232R USB UART\n"
        "[adapter2]\ntype = 9\nport_id = 4000000003\nserial = DK0AB1CD\n"
        "description = FT230X Basic UART\n"
        "[adapter3]\nport_id = 4000000004\neeprom_fails = yes\n"
        "[adapter4]\nport_id = 4000000005\nbusy = yes\n"
        "[adapter5]\ntype = 8\nport_id = 4000000001\nserial = FT2232X1\ndescription = Dual "
        "RS232\n");

    const std::vector<AdapterEntry> found = ListAdapters(api, kSearchMaxAdapters);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].portId, 4000000002u);
    EXPECT_EQ(found[0].libraryIndex, 0u);
    EXPECT_EQ(found[1].portId, 4000000003u);
    EXPECT_EQ(found[1].libraryIndex, 1u);

    struct Case {
        std::uint32_t index, type;
        const char *serial, *description;
    };
    std::vector<Case> cases = {Case{0, FtDevice232R, "A5XK3B1Q", "FT232R USB UART"},
                               Case{1, FtDeviceX, "DK0AB1CD", "FT230X Basic UART"}};
    if (bench.listsOtherChipTypes()) cases.push_back(Case{4, 8, "FT2232X1", "Dual RS232"});
    for (const Case& c : cases) {
        FtDeviceDetail detail;
        ASSERT_EQ(api.getDeviceInfoDetail(c.index, detail), FtOk) << c.index;
        EXPECT_EQ(detail.type, c.type) << c.index;
        EXPECT_EQ(detail.serialNumber, c.serial) << c.index;
        EXPECT_EQ(detail.description, c.description) << c.index;
        EXPECT_EQ(detail.flags, 0u) << c.index;
    }
    EXPECT_EQ(api.accessDeniedCount(), 0u);
}

// An adapter opens by its port-ID once, and is free again after its close.
inline void OpensAnAdapterByPortIdOnceAndReleasesItOnClose(ConformanceBench& bench) {
    FtdiApi& api = bench.serve(
        "[adapter1]\nport_id = 4000000002\n[adapter2]\ntype = 9\nport_id = 4000000003\n");

    const FtHandle handle = OpenAdapter(api, 4000000003u, kLinkBaud);
    ASSERT_NE(handle, 0u);
    if (bench.marksOwnOpenAdapters()) {
        FtDeviceDetail detail;
        ASSERT_EQ(api.getDeviceInfoDetail(1, detail), FtOk);
        EXPECT_EQ(detail.flags & 1u, 1u) << "listed as opened";
    }
    EXPECT_EQ(OpenAdapter(api, 4000000003u, kLinkBaud), 0u) << "open twice";
    EXPECT_EQ(OpenAdapter(api, 4000000009u, kLinkBaud), 0u) << "no such port-ID";

    EXPECT_EQ(api.close(handle), FtOk);
    EXPECT_EQ(api.close(handle), FtInvalidHandle);
    const FtHandle again = OpenAdapter(api, 4000000003u, kLinkBaud);
    EXPECT_NE(again, 0u);
    EXPECT_EQ(api.close(again), FtOk);
}

// The CBUS pins power the device up for service on both adapter types, the
// device identifies itself, and the pins read back as driven.
inline void SwitchesTheDeviceWithTheCbusPins(ConformanceBench& bench) {
    for (const char* type : {"5", "9"}) {
        SCOPED_TRACE(std::string("type ") + type);
        FtdiApi& api = bench.serve(std::string("[adapter1]\ntype = ") + type +
                                   "\nport_id = 4000000002\n[device1]\nfirmware = 43\n");
        LinkContext link{api, bench.benchClock()};
        FtHandle handle = 0;
        ASSERT_TRUE(EnsureLink(api, handle, 4000000002u, kLinkBaud));

        EXPECT_EQ(PowerUpForService(link, handle), PinResult::Ok);
        ConformanceLog log;
        const IdentifyOutcome outcome = IdentifyDevice(link, handle, log, false);
        EXPECT_EQ(outcome.result, IdentifyResult::Connected);
        EXPECT_EQ(outcome.identity.firmwareVersion, 43);
        EXPECT_EQ(outcome.identity.requiredVersion, kManagerVersionCode);

        std::uint8_t pins = 0;
        ASSERT_EQ(api.getBitMode(handle, pins), FtOk);
        EXPECT_EQ(pins & 0x0F, cbus::kSupplyPin) << "supply on, mode line released";
        EXPECT_EQ(CloseAdapter(link, handle), FtOk);
    }
}

// A read that asks for more than comes returns what came once its time-out
// has passed, not before and not much later.
inline void ReadReturnsTheShortCountWhenTheTimeOutPasses(ConformanceBench& bench) {
    FtdiApi& api = bench.serve("[adapter1]\nport_id = 4000000002\n");  // no device: echo only
    Clock& clock = bench.benchClock();
    const FtHandle handle = OpenAdapter(api, 4000000002u, kLinkBaud);
    ASSERT_NE(handle, 0u);
    const std::uint8_t frame[] = {0xF0, 0xFF, 0xEF};
    ASSERT_EQ(WriteBytes(api, handle, frame, 3), link_result::kOk);

    std::uint8_t reply[8] = {};
    const std::int64_t start = clock.nowMs();
    const int received = ReadBytes(api, handle, reply, sizeof reply);
    const std::int64_t waited = clock.nowMs() - start;

    EXPECT_EQ(received, 3);
    EXPECT_EQ(std::vector<std::uint8_t>(reply, reply + 3),
              std::vector<std::uint8_t>(frame, frame + 3));
    EXPECT_GE(waited, kReadTimeoutMs - 1);
    EXPECT_LT(waited, kReadTimeoutMs + 1000);
    api.close(handle);
}

// An adapter unplugged while open: a pin change is reported as the adapter
// gone, writes and reads fail, the close ends at once, and the search no
// longer finds it.
inline void UnpluggedAdapterIsReportedGoneAndTheCloseEnds(ConformanceBench& bench) {
    FtdiApi& api = bench.serve("[adapter1]\n[device1]\n");
    Clock& clock = bench.benchClock();
    LinkContext link{api, clock};
    const FtHandle handle = OpenAdapter(api, kDefaultPortId, kLinkBaud);
    ASSERT_NE(handle, 0u);
    bench.unplug(0);

    // A pin change fails, and the status call that follows tells why.
    EXPECT_EQ(RunPinSequence(link, handle, kOperatingPowerUp), PinResult::AdapterGone);
    const std::uint8_t frame[3] = {0xF0, 0xFF, 0xEF};
    EXPECT_EQ(WriteBytes(api, handle, frame, 3), -2);  // nothing written
    std::uint8_t reply[5] = {};
    EXPECT_EQ(ReadBytes(api, handle, reply, 5), -1);
    const std::int64_t start = clock.nowMs();
    CloseAdapter(link, handle);
    EXPECT_LT(clock.nowMs() - start, 1000) << "the close waited for a queue that cannot drain";
    std::uint32_t count = 99;
    EXPECT_EQ(api.createDeviceInfoList(count), FtOk);
    EXPECT_EQ(count, 0u);
}

inline const ConformanceRow kConformanceRows[] = {
    {"ListsTheUsableAdaptersWithTheirDetails", &ListsTheUsableAdaptersWithTheirDetails},
    {"OpensAnAdapterByPortIdOnceAndReleasesItOnClose",
     &OpensAnAdapterByPortIdOnceAndReleasesItOnClose},
    {"SwitchesTheDeviceWithTheCbusPins", &SwitchesTheDeviceWithTheCbusPins},
    {"ReadReturnsTheShortCountWhenTheTimeOutPasses", &ReadReturnsTheShortCountWhenTheTimeOutPasses},
    {"UnpluggedAdapterIsReportedGoneAndTheCloseEnds",
     &UnpluggedAdapterIsReportedGoneAndTheCloseEnds},
};

// A row prints as its name, in a test's description and in CTest's list.
inline void PrintTo(const ConformanceRow& row, std::ostream* out) { *out << row.name; }

// The row's name as the test's name.
inline std::string ConformanceRowName(const ::testing::TestParamInfo<ConformanceRow>& info) {
    return info.param.name;
}

}  // namespace zaz::test
