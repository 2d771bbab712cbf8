// The D2XX backend in this process, on the stand-in ftd2xx.dll that serves
// the simulated bench. The stand-in runs in real time, as the library does.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "backends/backend_select.h"
#include "backends/d2xx/d2xx_api.h"
#include "backends/sim/bench_config.h"
#include "core/clock.h"
#include "core/link/connect.h"
#include "core/link/link.h"
#include "standin_path.h"

namespace zaz {
namespace {

namespace fs = std::filesystem;
using d2xxtest::ScopedEnvironment;

struct LinesLog : Log {
    std::vector<std::string> lines;
    void addLine(const std::string& line) override { lines.push_back(line); }
    void clear() override { lines.clear(); }
};

class D2xxBackend : public ::testing::Test {
protected:
    void SetUp() override {
        // Holding the library here keeps one bench for the whole test, and
        // proves that the backend's search finds the stand-in beside this
        // program, not some real ftd2xx.dll.
        module = LoadLibraryExW(kD2xxFile, nullptr,
                                LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
        ASSERT_NE(module, nullptr)
            << "the stand-in ftd2xx.dll is not in " << d2xxtest::Utf8(d2xxtest::ProgramFolder());
        load = reinterpret_cast<int (*)(const char*)>(
            reinterpret_cast<void*>(GetProcAddress(module, "zazodur_d2xx_standin_load")));
        ASSERT_NE(load, nullptr) << "the ftd2xx.dll found is not the stand-in";
        dir = fs::path(::testing::TempDir()) /
              ("d2xx-" + std::to_string(GetCurrentProcessId()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        if (module) FreeLibrary(module);
        fs::remove_all(dir);
    }

    void loadBench(const std::string& text) {
        const fs::path file = dir / "bench.ini";
        std::ofstream(file) << text;
        ASSERT_EQ(load(file.string().c_str()), 0);
    }

    HMODULE module = nullptr;
    int (*load)(const char*) = nullptr;
    fs::path dir;
    SystemClock clock;
};

TEST_F(D2xxBackend, ListsFt232rAndFtXAdaptersWithTheirDetails) {
    loadBench(
        "[adapter1]\ntype = 8\nport_id = 4000000001\nserial = FT2232X1\ndescription = Dual RS232\n"
        "[adapter2]\nport_id = 4000000002\nserial = A5XK3B1Q\ndescription = FT232R USB UART\n"
        "[adapter3]\ntype = 9\nport_id = 4000000003\nserial = DK0AB1CD\n"
        "description = FT230X Basic UART\n");
    D2xxApi api;

    const std::vector<AdapterEntry> found = ListAdapters(api, kSearchMaxAdapters);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].portId, 4000000002u);
    EXPECT_EQ(found[0].libraryIndex, 1u);
    EXPECT_EQ(found[1].portId, 4000000003u);
    EXPECT_EQ(found[1].libraryIndex, 2u);

    struct Case {
        std::uint32_t index, type;
        const char *serial, *description;
    };
    for (const Case& c : {Case{0, 8, "FT2232X1", "Dual RS232"},
                          Case{1, FtDevice232R, "A5XK3B1Q", "FT232R USB UART"},
                          Case{2, FtDeviceX, "DK0AB1CD", "FT230X Basic UART"}}) {
        FtDeviceDetail detail;
        ASSERT_EQ(api.getDeviceInfoDetail(c.index, detail), FtOk) << c.index;
        EXPECT_EQ(detail.type, c.type) << c.index;
        EXPECT_EQ(detail.serialNumber, c.serial) << c.index;
        EXPECT_EQ(detail.description, c.description) << c.index;
        EXPECT_EQ(detail.flags, 0u) << c.index;
    }
    EXPECT_EQ(api.accessDeniedCount(), 0u);
}

TEST_F(D2xxBackend, OpensAnAdapterOnceAndReleasesItOnClose) {
    loadBench("[adapter1]\nport_id = 4000000002\n[adapter2]\ntype = 9\nport_id = 4000000003\n");
    D2xxApi api;

    const FtHandle handle = OpenAdapter(api, 4000000003u, kLinkBaud);
    ASSERT_NE(handle, 0u);
    FtDeviceDetail detail;
    ASSERT_EQ(api.getDeviceInfoDetail(1, detail), FtOk);
    EXPECT_EQ(detail.flags & 1u, 1u) << "listed as opened";
    EXPECT_EQ(OpenAdapter(api, 4000000003u, kLinkBaud), 0u) << "open twice";
    EXPECT_EQ(OpenAdapter(api, 4000000009u, kLinkBaud), 0u) << "no such port-ID";

    EXPECT_EQ(api.close(handle), FtOk);
    EXPECT_EQ(api.close(handle), FtInvalidHandle);
    const FtHandle again = OpenAdapter(api, 4000000003u, kLinkBaud);
    EXPECT_NE(again, 0u);
    EXPECT_EQ(api.close(again), FtOk);
}

TEST_F(D2xxBackend, ConnectsToTheDeviceThroughTheLinkLayer) {
    for (const char* type : {"5", "9"}) {
        SCOPED_TRACE(std::string("type ") + type);
        loadBench(std::string("[adapter1]\ntype = ") + type +
                  "\nport_id = 4000000002\n[device1]\nfirmware = 43\n");
        D2xxApi api;
        LinkContext link{api, clock};
        FtHandle handle = 0;
        ASSERT_TRUE(EnsureLink(api, handle, 4000000002u, kLinkBaud));

        EXPECT_EQ(PowerUpForService(link, handle), PinResult::Ok);
        LinesLog log;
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

TEST_F(D2xxBackend, ReadReturnsTheShortCountWhenTheTimeOutPasses) {
    loadBench("[adapter1]\nport_id = 4000000002\n");  // no device: the line only echoes
    D2xxApi api;
    const FtHandle handle = OpenAdapter(api, 4000000002u, kLinkBaud);
    ASSERT_NE(handle, 0u);
    const std::uint8_t frame[] = {0xF0, 0xFF, 0xEF};
    ASSERT_EQ(WriteBytes(api, handle, frame, 3), link_result::kOk);

    std::uint8_t reply[8] = {};
    const auto start = std::chrono::steady_clock::now();
    const int received = ReadBytes(api, handle, reply, sizeof reply);
    const auto waited = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(received, 3);
    EXPECT_EQ(std::vector<std::uint8_t>(reply, reply + 3),
              std::vector<std::uint8_t>(frame, frame + 3));
    EXPECT_GE(waited, std::chrono::milliseconds(kReadTimeoutMs - 1));
    EXPECT_LT(waited, std::chrono::milliseconds(kReadTimeoutMs + 1000));
    api.close(handle);
}

TEST_F(D2xxBackend, BenchWithoutAdaptersListsNone) {
    loadBench("");
    D2xxApi api;
    std::uint32_t count = 7;
    EXPECT_EQ(api.createDeviceInfoList(count), FtOk);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(ListAdapters(api, kSearchMaxAdapters).empty());
    FtDeviceDetail detail;
    EXPECT_EQ(api.getDeviceInfoDetail(0, detail), FtDeviceNotFound);
    FtHandle handle = 0;
    EXPECT_EQ(api.open(0, handle), FtDeviceNotFound);
    EXPECT_EQ(handle, 0u);
}

TEST(D2xxLibrary, MissingLibraryOrCallFailsEveryCallAndSaysWhatToInstall) {
    struct Case {
        const wchar_t* file;
        const char* says;
    };
    // kernel32.dll is present, but has none of the library's calls.
    for (const Case& c :
         {Case{L"zazodur-no-such-ftd2xx.dll", "zazodur-no-such-ftd2xx.dll wurde nicht gefunden"},
          Case{L"kernel32.dll", "fehlt die Funktion FT_CreateDeviceInfoList"}}) {
        SCOPED_TRACE(c.says);
        D2xxApi api(c.file);
        EXPECT_TRUE(api.libraryError().empty()) << "loaded before the first call";

        std::uint32_t count = 7;
        EXPECT_EQ(api.createDeviceInfoList(count), FtOtherError);
        EXPECT_EQ(count, 0u);
        EXPECT_NE(api.libraryError().find(c.says), std::string::npos) << api.libraryError();
        EXPECT_NE(api.libraryError().find("D2XX-Treiber"), std::string::npos);

        EXPECT_TRUE(ListAdapters(api, kSearchMaxAdapters).empty());
        FtHandle handle = 99;
        EXPECT_EQ(api.open(0, handle), FtOtherError);
        EXPECT_EQ(handle, 0u);
        std::uint8_t byte = 0;
        std::uint32_t received = 5;
        EXPECT_EQ(api.read(1, &byte, 1, received), FtOtherError);
        EXPECT_EQ(received, 0u);
    }
}

TEST(D2xxLibrary, LoadedAtTheFirstSearchOfRealAdaptersOnly) {
    ScopedEnvironment bench(L"ZAZODUR_D2XX_BENCH", std::nullopt);  // the built-in bench
    const auto loaded = [] { return GetModuleHandleW(kD2xxFile) != nullptr; };
    ASSERT_FALSE(loaded());
    VirtualClock clock;

    BackendOptions simulated;
    simulated.simulate = true;
    Backend sim = MakeBackend(simulated, clock);
    ASSERT_NE(sim.api, nullptr) << sim.error;
    EXPECT_EQ(ListAdapters(*sim.api, kSearchMaxAdapters).size(), 1u);
    EXPECT_FALSE(loaded()) << "the simulated bench needs no adapter library";

    Backend real = MakeBackend(BackendOptions{}, clock);
    ASSERT_NE(real.api, nullptr) << real.error;
    EXPECT_FALSE(loaded()) << "choosing real adapters does not load it yet";
    const std::vector<AdapterEntry> found = ListAdapters(*real.api, kSearchMaxAdapters);
    EXPECT_TRUE(loaded());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].portId, kDefaultPortId);
}

}  // namespace
}  // namespace zaz
