// The libftdi backend, through the real libftdi, on the adapter model that
// stands in for libusb (LD_LIBRARY_PATH, set by CTest). Real time: the model
// runs the line as the chip does.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "backends/libftdi/ftdi_loader.h"
#include "backends/libftdi/libftdi_api.h"
#include "backends/sim/bench_config.h"
#include "core/clock.h"
#include "core/link/connect.h"
#include "core/link/link.h"
#include "tests/common/backend_conformance.h"

namespace zaz {
namespace {

namespace fs = std::filesystem;

// The model's control calls, found in the process only when the model is
// the libusb that libftdi loaded.
struct Model {
    int (*load)(const char*) = nullptr;
    int (*usbAddress)(int, unsigned char*, unsigned char*) = nullptr;
    void (*setDriverBound)(int, int) = nullptr;
    int (*driverBound)(int) = nullptr;
    int (*driverDetaches)(int) = nullptr;
    int (*pinLevels)(int) = nullptr;
    int (*powerUps)(int) = nullptr;
    int (*droppedAtRelease)(int) = nullptr;
    double (*lineRate)(int) = nullptr;
    void (*unplug)(int) = nullptr;
    int (*latencyMs)(int) = nullptr;
    void (*setAccessDenied)(int, int) = nullptr;

    template <class F>
    static void Find(F*& f, const char* name) {
        f = reinterpret_cast<F*>(dlsym(RTLD_DEFAULT, name));
    }
    bool resolve() {
        Find(load, "zazodur_usbmodel_load");
        Find(usbAddress, "zazodur_usbmodel_usb_address");
        Find(setDriverBound, "zazodur_usbmodel_set_driver_bound");
        Find(driverBound, "zazodur_usbmodel_driver_bound");
        Find(driverDetaches, "zazodur_usbmodel_driver_detaches");
        Find(pinLevels, "zazodur_usbmodel_pin_levels");
        Find(powerUps, "zazodur_usbmodel_device_power_ups");
        Find(droppedAtRelease, "zazodur_usbmodel_bytes_dropped_at_release");
        Find(lineRate, "zazodur_usbmodel_line_rate");
        Find(unplug, "zazodur_usbmodel_unplug");
        Find(latencyMs, "zazodur_usbmodel_latency_ms");
        Find(setAccessDenied, "zazodur_usbmodel_set_access_denied");
        return load && usbAddress && setDriverBound && driverBound && driverDetaches && pinLevels &&
               powerUps && droppedAtRelease && lineRate && unplug && latencyMs && setAccessDenied;
    }
};

// An adapter without a device (it echoes only) and the default device on a
// 232R with the default port-ID.
constexpr const char* kEchoOnlyBench = "[adapter1]\n";
constexpr const char* kDeviceBench = "[adapter1]\n[device1]\n";

class ModelBackend : public ::testing::Test {
protected:
    void SetUp() override {
        // Without the model these calls would reach real USB adapters. The
        // backend loads libftdi (and with it the model) on first use.
        ASSERT_TRUE(zaz::LoadLibFtdi());
        ASSERT_TRUE(model.resolve()) << "run through CTest: the adapter model is not loaded";
        dir = fs::path(::testing::TempDir()) /
              ("usbmodel-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    void loadBench(const std::string& text) {
        const fs::path file = dir / "bench.ini";
        std::ofstream(file) << text;
        ASSERT_EQ(model.load(file.c_str()), 0);
    }

    // A sysfs and procfs of this machine in miniature: the adapter's USB
    // device with its serial port, and a process holding files open.
    HostPaths hostTree() const { return {(dir / "sys").string(), (dir / "proc").string()}; }
    void addSerialPort(int adapter, const std::string& tty) {
        unsigned char bus = 0, address = 0;
        ASSERT_EQ(model.usbAddress(adapter, &bus, &address), 0);
        const std::string name = std::to_string(bus) + "-" + std::to_string(adapter + 1);
        const fs::path devices = dir / "sys/bus/usb/devices";
        fs::create_directories(devices / name);
        std::ofstream(devices / name / "busnum") << int{bus} << '\n';
        std::ofstream(devices / name / "devnum") << int{address} << '\n';
        fs::create_directories(devices / (name + ":1.0") / tty);
    }
    void openInProcess(const std::string& pid, int fd, const std::string& node) {
        const fs::path fds = dir / "proc" / pid / "fd";
        fs::create_directories(fds);
        fs::create_symlink(node, fds / std::to_string(fd));
    }

    Model model;
    fs::path dir;
    SystemClock clock;
};

TEST_F(ModelBackend, ChipRunsAtTheDivisorsRateWithAShortLatency) {
    loadBench(kEchoOnlyBench);
    LibFtdiApi api(clock);
    std::uint32_t count = 0;
    ASSERT_EQ(api.createDeviceInfoList(count), FtOk);
    FtHandle handle = 0;
    ASSERT_EQ(api.open(0, handle), FtOk);
    // The chip's 16 ms default would be added to every reply.
    EXPECT_EQ(model.latencyMs(0), 2);
    // The chip divides 3 MHz by a whole number and eighths; rates between
    // take the nearest divisor, with the third fraction bit in wIndex.
    struct Case {
        std::uint32_t asked;
        double divisor;
    };
    const Case cases[] = {{2400, 1250.0},   {9600, 312.5},    {57600, 52.125}, {921600, 3.25},
                          {289157, 10.375}, {143713, 20.875}, {300, 10000.0}};
    for (const Case& c : cases) {
        ASSERT_EQ(api.setBaudRate(handle, c.asked), FtOk) << c.asked;
        EXPECT_NEAR(model.lineRate(0), 3'000'000.0 / c.divisor, 0.01) << c.asked;
    }
    EXPECT_EQ(api.close(handle), FtOk);
}

TEST_F(ModelBackend, CountsTheAdaptersThatLibusbRefusesForLackOfPermission) {
    loadBench("[adapter1]\nport_id = 11\n[adapter2]\nport_id = 22\n[adapter3]\nport_id = 33\n");
    model.setAccessDenied(0, 1);
    model.setAccessDenied(2, 1);
    LibFtdiApi api(clock);

    const std::vector<AdapterEntry> entries = ListAdapters(api, kSearchMaxAdapters);

    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].portId, 22u);
    EXPECT_EQ(api.accessDeniedCount(), 2u);
    FtHandle handle = 0;
    EXPECT_EQ(api.open(0, handle), FtDeviceNotOpened);
    EXPECT_EQ(handle, 0u);

    // With the udev rule in place the next search finds all three.
    model.setAccessDenied(0, 0);
    model.setAccessDenied(2, 0);
    EXPECT_EQ(ListAdapters(api, kSearchMaxAdapters).size(), 3u);
    EXPECT_EQ(api.accessDeniedCount(), 0u);
}

TEST_F(ModelBackend, SearchLeavesOutAnAdapterWhosePortIsOpenElsewhere) {
    loadBench("[adapter1]\n[adapter2]\n[adapter3]\n");
    addSerialPort(0, "ttyUSB5");
    addSerialPort(1, "ttyUSB6");
    addSerialPort(2, "ttyUSB7");
    openInProcess("4242", 7, "/dev/ttyUSB5");  // a terminal program on the first adapter
    openInProcess("4243", 3, "/dev/ttyS0");
    openInProcess(std::to_string(::getpid()), 9, "/dev/ttyUSB6");  // this process does not count
    LibFtdiApi api(clock, hostTree());

    const std::vector<AdapterEntry> found = ListAdapters(api, 50);

    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].portId, kDefaultPortId + 1);
    EXPECT_EQ(found[1].portId, kDefaultPortId + 2);
    // The port in use kept its driver; the others were lent and given back.
    EXPECT_EQ(model.driverDetaches(0), 0);
    EXPECT_EQ(model.driverDetaches(1), 1);
    for (int adapter = 0; adapter < 3; ++adapter) EXPECT_EQ(model.driverBound(adapter), 1);
}

TEST_F(ModelBackend, ClosingKeepsTheCbusPinsAsLastDriven) {
    struct Case {
        std::uint8_t change;
        int levels;
    };
    const Case cases[] = {{cbus::kModeHigh, 0x0C}, {cbus::kSupplyOff, 0x00}};
    for (const Case& c : cases) {
        loadBench(kDeviceBench);
        LibFtdiApi api(clock);
        LinkContext link{api, clock};
        FtHandle handle = OpenAdapter(api, kDefaultPortId, kLinkBaud);
        ASSERT_NE(handle, 0u);
        ASSERT_EQ(SetCbusPins(api, handle, cbus::kAllOutputs, c.change), 0);
        ASSERT_EQ(model.pinLevels(0), c.levels);
        const int powerUps = model.powerUps(0);

        CloseAdapter(link, handle);

        EXPECT_EQ(model.pinLevels(0), c.levels) << std::hex << int{c.change};
        EXPECT_EQ(model.powerUps(0), powerUps) << "the device restarted on close";
        handle = OpenAdapter(api, kDefaultPortId, kLinkBaud);
        ASSERT_NE(handle, 0u);
        std::uint8_t pins = 0xFF;
        EXPECT_EQ(api.getBitMode(handle, pins), FtOk);
        EXPECT_EQ(pins, c.levels);
        CloseAdapter(link, handle);
    }
}

TEST_F(ModelBackend, CloseWaitsUntilTheChipHasSentEverything) {
    loadBench(kEchoOnlyBench);
    LibFtdiApi api(clock);
    LinkContext link{api, clock};
    const FtHandle handle = OpenAdapter(api, kDefaultPortId, kLinkBaud);
    ASSERT_NE(handle, 0u);
    // A bootloader block's length: 280 ms on the line at 2400 baud.
    const std::vector<std::uint8_t> block(67, 0x5A);
    ASSERT_EQ(WriteBytes(api, handle, block.data(), 67), 0);
    std::uint32_t rx = 0, tx = 0, events = 0;
    ASSERT_EQ(api.getStatus(handle, rx, tx, events), FtOk);
    EXPECT_NE(tx, 0u);

    EXPECT_EQ(CloseAdapter(link, handle), FtOk);

    EXPECT_EQ(model.droppedAtRelease(0), 0);
}

TEST_F(ModelBackend, LongReplyArrivesWholeAcrossBulkPackets) {
    loadBench(kEchoOnlyBench);
    LibFtdiApi api(clock);
    LinkContext link{api, clock};
    const FtHandle handle = OpenAdapter(api, kDefaultPortId, kLinkBaud);
    ASSERT_NE(handle, 0u);
    std::vector<std::uint8_t> sent(100);
    for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<std::uint8_t>(i * 7 + 1);
    ASSERT_EQ(WriteBytes(api, handle, sent.data(), 100), 0);
    // Let the whole echo gather in the chip, so it comes as a full 64-byte
    // packet and a short one, each led by its two status bytes.
    clock.sleepMs(450);
    std::vector<std::uint8_t> echo(100);
    EXPECT_EQ(ReadBytes(api, handle, echo.data(), 100), 100);
    EXPECT_EQ(echo, sent);
    CloseAdapter(link, handle);
}

// The rows that every adapter library passes, on the model in real time.
class ModelConformance : public ModelBackend,
                         public ::testing::WithParamInterface<test::ConformanceRow>,
                         public test::ConformanceBench {
public:
    void unplug(int index) override { model.unplug(index); }
    Clock& benchClock() override { return clock; }
    // The backend asks libusb for 232R and FT-X adapters only, and its list
    // does not mark the adapters this process holds.
    bool listsOtherChipTypes() const override { return false; }
    bool marksOwnOpenAdapters() const override { return false; }

protected:
    void load(const std::string& benchText) override { loadBench(benchText); }
    std::unique_ptr<FtdiApi> makeApi() override { return std::make_unique<LibFtdiApi>(clock); }
};

TEST_P(ModelConformance, Row) { GetParam().run(*this); }

INSTANTIATE_TEST_SUITE_P(UsbModel, ModelConformance, ::testing::ValuesIn(test::kConformanceRows),
                         test::ConformanceRowName);

}  // namespace
}  // namespace zaz
