// A stand-in for the adapter vendor's ftd2xx.dll, for tests only: the D2XX
// calls served by the simulated bench, so the D2XX backend runs unchanged
// under Wine. The bench comes from the file named by ZAZODUR_D2XX_BENCH
// (unset: the built-in bench), read at the first call. Time is the system
// clock, because the callers' time-outs are real.
#include "ftd2xx_standin.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "backends/sim/bench_config.h"
#include "backends/sim/sim_ftdi.h"
#include "core/clock.h"

namespace {

// These are the sizes of the caller's serial-number and description buffers. CopyString keeps at
// most size - 1 characters plus a terminating NUL.
constexpr DWORD kSerialNumberSize = 16;  // the buffers the caller passes
constexpr DWORD kDescriptionSize = 64;
constexpr FT_STATUS kDeviceNotFound = 2;
constexpr FT_STATUS kInvalidParameter = 6;

// One process-wide instance holds this state. The mutex serialises every exported call, and the
// bench is created lazily by the first call.
struct StandIn {
    std::mutex mutex;
    zaz::SystemClock clock;
    std::unique_ptr<zaz::SimFtdi> bench;
};

// The function-local static is built at the first call, and C++ makes that initialisation
// thread-safe.
StandIn& State() {
    static StandIn state;
    return state;
}

// Returns the bench path converted from UTF-16 to UTF-8, or empty when the variable is unset or
// too long. GetEnvironmentVariableW returns the needed size, which is at least the buffer size,
// when the value does not fit. A UTF-16 unit takes at most three UTF-8 bytes, so four bytes per
// unit holds any path that fits.
std::string BenchFromEnvironment() {
    wchar_t path[MAX_PATH * 4] = {};
    const DWORD length = GetEnvironmentVariableW(L"ZAZODUR_D2XX_BENCH", path, MAX_PATH * 4);
    if (length == 0 || length >= MAX_PATH * 4) return {};
    char utf8[MAX_PATH * 16] = {};
    WideCharToMultiByte(CP_UTF8, 0, path, -1, utf8, sizeof utf8, nullptr, nullptr);
    return utf8;
}

// Replaces the bench; an invalid file leaves a bench without adapters, so
// that a test never talks to the built-in one by mistake.
int Load(StandIn& state, const std::string& file) {
    // Starting from the default bench means an empty file name gives the built-in bench.
    zaz::BenchConfig config = zaz::DefaultBench();
    int result = 0;
    if (!file.empty()) {
        std::string error;
        if (!zaz::LoadBenchFile(file, config, error)) {
            std::fprintf(stderr, "ftd2xx stand-in: %s\n", error.c_str());
            config = zaz::BenchConfig{};
            result = -1;
        }
    }
    // Replacing the pointer destroys the previous SimFtdi. The caller holds the lock, so no call
    // can be using the old bench.
    state.bench = std::make_unique<zaz::SimFtdi>(std::move(config), state.clock);
    return result;
}

// Runs `call` on the bench under the lock, loading the bench first if needed.
template <class Call>
FT_STATUS OnBench(Call&& call) {
    // The environment is read only when no bench exists yet. A zazodur_d2xx_standin_load before
    // the first library call therefore means the variable is never read.
    StandIn& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.bench) Load(state, BenchFromEnvironment());
    return call(*state.bench);
}

// The bench's integer handles travel inside the library's opaque pointer type: FT_Open casts them
// to a pointer and Handle casts them back.
zaz::FtHandle Handle(FT_HANDLE handle) { return reinterpret_cast<zaz::FtHandle>(handle); }

void CopyString(const std::string& text, LPVOID buffer, DWORD size) {
    if (!buffer) return;
    char* out = static_cast<char*>(buffer);
    // Example: a 20-character serial with size 16 copies 15 characters and puts the NUL at index
    // 15. The size must be at least 1.
    const std::size_t length = text.size() < size ? text.size() : size - 1;
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
}

}  // namespace

// A null count pointer is rejected before the bench is touched or loaded.
FT_STATUS WINAPI FT_CreateDeviceInfoList(LPDWORD lpdwNumDevs) {
    if (!lpdwNumDevs) return kInvalidParameter;
    return OnBench([&](zaz::SimFtdi& bench) {
        std::uint32_t count = 0;
        const FT_STATUS status = bench.createDeviceInfoList(count);
        *lpdwNumDevs = count;
        return status;
    });
}

FT_STATUS WINAPI FT_GetDeviceInfoDetail(DWORD dwIndex, LPDWORD lpdwFlags, LPDWORD lpdwType,
                                        LPDWORD lpdwID, LPDWORD lpdwLocId, LPVOID lpSerialNumber,
                                        LPVOID lpDescription, FT_HANDLE* pftHandle) {
    return OnBench([&](zaz::SimFtdi& bench) {
        zaz::FtDeviceDetail detail;
        const FT_STATUS status = bench.getDeviceInfoDetail(dwIndex, detail);
        // On failure every out-parameter is left untouched.
        if (status != 0) return status;
        if (lpdwFlags) *lpdwFlags = detail.flags;
        if (lpdwType) *lpdwType = detail.type;
        if (lpdwID) *lpdwID = detail.id;
        if (lpdwLocId) *lpdwLocId = detail.location;
        CopyString(detail.serialNumber, lpSerialNumber, kSerialNumberSize);
        CopyString(detail.description, lpDescription, kDescriptionSize);
        // The handle is the adapter's when this process has it open.
        if (pftHandle) *pftHandle = nullptr;
        return status;
    });
}

// The out-handle is cleared first, so every failure path leaves it null. Negative numbers are
// rejected before the cast to unsigned.
FT_STATUS WINAPI FT_Open(int deviceNumber, FT_HANDLE* pHandle) {
    if (!pHandle) return kInvalidParameter;
    *pHandle = nullptr;
    if (deviceNumber < 0) return kDeviceNotFound;
    return OnBench([&](zaz::SimFtdi& bench) {
        zaz::FtHandle handle = 0;
        const FT_STATUS status = bench.open(static_cast<std::uint32_t>(deviceNumber), handle);
        if (status == 0) *pHandle = reinterpret_cast<FT_HANDLE>(handle);
        return status;
    });
}

// This call and the setter calls below pass the handle and values through as they are, so the
// bench alone validates them.
FT_STATUS WINAPI FT_Close(FT_HANDLE ftHandle) {
    return OnBench([&](zaz::SimFtdi& bench) { return bench.close(Handle(ftHandle)); });
}

FT_STATUS WINAPI FT_SetBaudRate(FT_HANDLE ftHandle, ULONG dwBaudRate) {
    return OnBench(
        [&](zaz::SimFtdi& bench) { return bench.setBaudRate(Handle(ftHandle), dwBaudRate); });
}

FT_STATUS WINAPI FT_SetDataCharacteristics(FT_HANDLE ftHandle, UCHAR uWordLength, UCHAR uStopBits,
                                           UCHAR uParity) {
    return OnBench([&](zaz::SimFtdi& bench) {
        return bench.setDataCharacteristics(Handle(ftHandle), uWordLength, uStopBits, uParity);
    });
}

FT_STATUS WINAPI FT_SetFlowControl(FT_HANDLE ftHandle, USHORT usFlowControl, UCHAR uXon,
                                   UCHAR uXoff) {
    return OnBench([&](zaz::SimFtdi& bench) {
        return bench.setFlowControl(Handle(ftHandle), usFlowControl, uXon, uXoff);
    });
}

FT_STATUS WINAPI FT_SetTimeouts(FT_HANDLE ftHandle, ULONG dwReadTimeout, ULONG dwWriteTimeout) {
    return OnBench([&](zaz::SimFtdi& bench) {
        return bench.setTimeouts(Handle(ftHandle), dwReadTimeout, dwWriteTimeout);
    });
}

FT_STATUS WINAPI FT_Purge(FT_HANDLE ftHandle, ULONG dwMask) {
    return OnBench([&](zaz::SimFtdi& bench) { return bench.purge(Handle(ftHandle), dwMask); });
}

FT_STATUS WINAPI FT_Write(FT_HANDLE ftHandle, LPVOID lpBuffer, DWORD dwBytesToWrite,
                          LPDWORD lpdwBytesWritten) {
    // The buffer may be null only when zero bytes are to be written.
    if (!lpdwBytesWritten || (!lpBuffer && dwBytesToWrite > 0)) return kInvalidParameter;
    return OnBench([&](zaz::SimFtdi& bench) {
        std::uint32_t written = 0;
        const FT_STATUS status = bench.write(
            Handle(ftHandle), static_cast<const std::uint8_t*>(lpBuffer), dwBytesToWrite, written);
        *lpdwBytesWritten = written;
        return status;
    });
}

// The lock is held while the read waits: the callers use one thread.
FT_STATUS WINAPI FT_Read(FT_HANDLE ftHandle, LPVOID lpBuffer, DWORD dwBytesToRead,
                         LPDWORD lpdwBytesReturned) {
    // The buffer may be null only when zero bytes are to be read, as for FT_Write.
    if (!lpdwBytesReturned || (!lpBuffer && dwBytesToRead > 0)) return kInvalidParameter;
    return OnBench([&](zaz::SimFtdi& bench) {
        std::uint32_t received = 0;
        const FT_STATUS status = bench.read(Handle(ftHandle), static_cast<std::uint8_t*>(lpBuffer),
                                            dwBytesToRead, received);
        *lpdwBytesReturned = received;
        return status;
    });
}

// All three counters are required. Each one receives the bench's value, even on failure.
FT_STATUS WINAPI FT_GetStatus(FT_HANDLE ftHandle, DWORD* lpdwAmountInRxQueue,
                              DWORD* lpdwAmountInTxQueue, DWORD* lpdwEventStatus) {
    if (!lpdwAmountInRxQueue || !lpdwAmountInTxQueue || !lpdwEventStatus) {
        return kInvalidParameter;
    }
    return OnBench([&](zaz::SimFtdi& bench) {
        std::uint32_t rx = 0, tx = 0, events = 0;
        const FT_STATUS status = bench.getStatus(Handle(ftHandle), rx, tx, events);
        *lpdwAmountInRxQueue = rx;
        *lpdwAmountInTxQueue = tx;
        *lpdwEventStatus = events;
        return status;
    });
}

// The bench's pin byte is returned as the mode.
FT_STATUS WINAPI FT_GetBitMode(FT_HANDLE ftHandle, PUCHAR pucMode) {
    if (!pucMode) return kInvalidParameter;
    return OnBench([&](zaz::SimFtdi& bench) {
        std::uint8_t pins = 0;
        const FT_STATUS status = bench.getBitMode(Handle(ftHandle), pins);
        *pucMode = pins;
        return status;
    });
}

FT_STATUS WINAPI FT_SetBitMode(FT_HANDLE ftHandle, UCHAR ucMask, UCHAR ucEnable) {
    return OnBench(
        [&](zaz::SimFtdi& bench) { return bench.setBitMode(Handle(ftHandle), ucMask, ucEnable); });
}

// The value is written even on failure; it stays 0 unless the bench set it.
FT_STATUS WINAPI FT_ReadEE(FT_HANDLE ftHandle, DWORD dwWordOffset, LPWORD lpwValue) {
    if (!lpwValue) return kInvalidParameter;
    return OnBench([&](zaz::SimFtdi& bench) {
        std::uint16_t value = 0;
        const FT_STATUS status = bench.readEE(Handle(ftHandle), dwWordOffset, value);
        *lpwValue = value;
        return status;
    });
}

// The bench is replaced under the same lock as every library call. A null path counts as empty,
// which means the built-in bench.
int zazodur_d2xx_standin_load(const char* bench_path) {
    StandIn& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return Load(state, bench_path ? bench_path : "");
}

// The bench is loaded lazily here as well, so an unplug works before any library call. The index
// is checked against the adapter count, and vanishAfterCalls(0) makes the adapter vanish at its
// next call.
int zazodur_d2xx_standin_unplug(int index) {
    StandIn& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.bench) Load(state, BenchFromEnvironment());
    if (index < 0 || static_cast<std::size_t>(index) >= state.bench->adapterCount()) return -1;
    state.bench->adapter(static_cast<std::size_t>(index)).vanishAfterCalls(0);
    return 0;
}
