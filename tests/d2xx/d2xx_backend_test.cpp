// The D2XX backend in this process, on the stand-in ftd2xx.dll that serves
// the simulated bench. The stand-in runs in real time, as the library does.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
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
#include "tests/common/backend_conformance.h"

namespace zaz {
namespace {

namespace fs = std::filesystem;
using d2xxtest::ScopedEnvironment;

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
        // GetProcAddress returns a generic procedure pointer, so it is cast through void* to the
        // signature declared in ftd2xx_standin.h: a bench path in, 0 or -1 out.
        load = reinterpret_cast<int (*)(const char*)>(
            reinterpret_cast<void*>(GetProcAddress(module, "zazodur_d2xx_standin_load")));
        ASSERT_NE(load, nullptr) << "the ftd2xx.dll found is not the stand-in";
        unplugAdapter = reinterpret_cast<int (*)(int)>(
            reinterpret_cast<void*>(GetProcAddress(module, "zazodur_d2xx_standin_unplug")));
        ASSERT_NE(unplugAdapter, nullptr);
        dir = fs::path(::testing::TempDir()) /
              ("d2xx-" + std::to_string(GetCurrentProcessId()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    // The null check covers a SetUp that failed before the library was loaded.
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
    int (*unplugAdapter)(int) = nullptr;
    fs::path dir;
    SystemClock clock;
};

// The rows that every adapter library passes, on the stand-in in real time.
class D2xxConformance : public D2xxBackend,
                        public ::testing::WithParamInterface<test::ConformanceRow>,
                        public test::ConformanceBench {
public:
    // The adapter vanishes at the next call on it. A result of -1 means the bench has no adapter
    // with that index.
    void unplug(int index) override { EXPECT_EQ(unplugAdapter(index), 0) << index; }
    Clock& benchClock() override { return clock; }

protected:
    void load(const std::string& benchText) override { loadBench(benchText); }
    std::unique_ptr<FtdiApi> makeApi() override { return std::make_unique<D2xxApi>(); }
};

TEST_P(D2xxConformance, Row) { GetParam().run(*this); }

INSTANTIATE_TEST_SUITE_P(D2xxStandIn, D2xxConformance, ::testing::ValuesIn(test::kConformanceRows),
                         test::ConformanceRowName);

// An empty bench file loads without error (the helper asserts 0) and has no adapters. The count
// starts at 7 to show that the call overwrites it, and index 0 is then missing for both the detail
// query and open, which leaves the handle at 0.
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

// Two cases are covered: a file name that no search finds, and kernel32.dll, which loads but lacks
// FT_CreateDeviceInfoList. Loading waits until the first call, so libraryError stays empty until
// then.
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
        // The out-parameters start at non-zero values, so the zeroes checked below prove that a
        // failing call clears them.
        FtHandle handle = 99;
        EXPECT_EQ(api.open(0, handle), FtOtherError);
        EXPECT_EQ(handle, 0u);
        std::uint8_t byte = 0;
        std::uint32_t received = 5;
        // Handle 1 was never opened, yet the expected status is still FtOtherError, because the
        // library error comes first.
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

    // Default options choose real adapters, that is the D2XX backend, which still has not loaded
    // the DLL.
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
