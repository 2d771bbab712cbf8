#pragma once
// The command-line runs that real adapters must give as the simulated bench
// does: the same status, output and errors, and the same calls on the wire,
// timestamps aside. The D2XX stand-in (tests/d2xx) and the USB model
// (tests/usbmodel) run every row on real adapters and with --simulate.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/common/cli_run.h"

namespace zaz::test {

struct SameAsSimulatedRow {
    const char* name;
    const char* bench;    // bench-file text
    const char* command;  // the one argument after --lang=de and --trace
    int status;
    std::vector<const char*> inOutput;     // parts standard output shows
    std::vector<const char*> notInOutput;  // parts it must not show
    const char* inErrors;                  // a part standard error shows, or ""
};

inline const SameAsSimulatedRow kSameAsSimulatedRows[] = {
    // A 232R, one whose EEPROM cannot be read, an FT-X, and one that another
    // program holds.
    {"ListFindsTheAdaptersTheSimulatedBenchFinds",
     "[adapter1]\nport_id = 4000000001\n"
     "[adapter2]\nport_id = 4000000002\neeprom_fails = yes\n"
     "[adapter3]\ntype = 9\nport_id = 4000000003\n"
     "[adapter4]\nport_id = 4000000004\nbusy = yes\n",
     "list",
     0,
     {"2 Ports gefunden:", "1. port-ID: 4000000001", "2. port-ID: 4000000003"},
     {"4000000002", "4000000004"},
     ""},
    {"ConnectOnA232R", "[adapter1]\ntype = 5\n[device1]\n", "connect", 0, {}, {}, ""},
    {"ConnectOnAnFtX", "[adapter1]\ntype = 9\n[device1]\n", "connect", 0, {}, {}, ""},
    {"DisconnectOnA232R", "[adapter1]\ntype = 5\n[device1]\n", "disconnect", 0, {}, {}, ""},
    {"SilentDeviceIsNotConnected",
     "[adapter1]\n[device1]\nsilent = yes\n",
     "connect",
     1,
     {},
     {},
     "NICHT verbunden(1) !"},
};

inline void ExpectSameAsSimulated(const SameAsSimulatedRow& row, const CliRun& sim,
                                  const CliRun& real) {
    EXPECT_EQ(real.status, row.status) << real.err;
    EXPECT_EQ(real.out, sim.out);
    EXPECT_EQ(real.err, sim.err);
    for (const char* part : row.inOutput) {
        EXPECT_NE(real.out.find(part), std::string::npos) << part << '\n' << real.out;
    }
    for (const char* part : row.notInOutput) {
        EXPECT_EQ(real.out.find(part), std::string::npos) << part << '\n' << real.out;
    }
    EXPECT_NE(real.err.find(row.inErrors), std::string::npos) << real.err;
    EXPECT_EQ(real.trace, sim.trace) << SideBySide(sim, real);
    EXPECT_FALSE(real.trace.empty());
}

// A row prints as its name, in a test's description and in CTest's list.
inline void PrintTo(const SameAsSimulatedRow& row, std::ostream* out) { *out << row.name; }

// The row's name as the test's name.
inline std::string SameAsSimulatedRowName(
    const ::testing::TestParamInfo<SameAsSimulatedRow>& info) {
    return info.param.name;
}

}  // namespace zaz::test
