#pragma once
// Everything a bench file can set: the adapters in the library's order, the
// device on an adapter, and the faults that trainers and tests switch on.
// DefaultBench() is the bench without a file: one usable adapter carrying a
// calibrated measuring device.
#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zaz {

// The port-ID of the default bench's adapter (more than 2^31, so signed
// handling shows), and the first of a bench file's default port-IDs.
inline constexpr std::uint32_t kDefaultPortId = 3141592653u;
// The device's reply follows the last byte of a request frame after this.
inline constexpr std::int64_t kDefaultReplyDelayUs = 1000;

// How the bootloader misbehaves during a firmware update.
struct BootloaderFaults {
    bool noHandshakeAnswer = false;  // only the echo follows the handshake
    int faultyBlock = -1;            // this block is answered 0xFF ...
    int faultyAnswers = 0;           // ... this many times before it programs
    int oddAnswerBlock = -1;         // this block is answered `oddAnswer`
    std::uint8_t oddAnswer = 0x01;
    int silentAfterBlocks = -1;  // answers this many block frames, then nothing; -1 never
};

struct DeviceFaults {
    bool silent = false;                 // ignores every frame: no answer at all
    int badCheckReplies = 0;             // the next N replies carry a wrong check
    std::bitset<256> stuckCells;         // cells that ignore writes
    std::array<bool, 3> measureFails{};  // calibration measurement at speed 0, 1, 2 unanswered
    BootloaderFaults bootloader;
};

// Status block bytes 26..35; all zero on a sensitivity device.
struct DeviceMeasurements {
    std::uint16_t t = 0;
    std::uint16_t tk = 0;
    std::uint16_t temp = 0;
    std::uint16_t ton = 0;
    std::uint16_t toff = 0;
};

struct DeviceConfig {
    std::array<std::uint8_t, 256> cells{};  // 0..15 the settings record
    // Reference per reaction speed 0, 1, 2; 0xFFFF (or a 0xFF byte) means
    // not calibrated.
    std::array<std::uint16_t, 3> references{};
    // What a calibration measurement answers at reaction speed 0, 1, 2.
    std::array<std::uint16_t, 3> calibrationValues{};
    std::uint32_t counter = 0;  // start value; every read-all adds one
    bool sensitivity = false;   // sensitivity device: no measurement values
    DeviceMeasurements measurements;
    std::uint8_t status = 0;  // status byte of the status block
    // Every this many read-alls the button is pressed or released, and the
    // output, LEDs and level follow; 0: nobody touches the button.
    int touchEveryReads = 0;
    std::uint8_t firmwareVersion = 42;
    // The version the device reports after a completed update; -1: unchanged.
    int firmwareAfterUpdate = -1;
    // Powered and waiting in its bootloader, as an update that did not
    // complete left it; the next supply off ends that.
    bool inBootloader = false;
    std::uint16_t deviceId = 0x1235;
    std::uint8_t requiredVersion = 54;
    std::int64_t replyDelayUs = kDefaultReplyDelayUs;
    DeviceFaults faults;
};

struct AdapterFaults {
    bool busy = false;          // open in another program: open fails
    int vanishAfterCalls = -1;  // unplugged after this many calls on it; -1 never
    bool eepromFails = false;   // reading the EEPROM fails
};

struct AdapterConfig {
    std::uint32_t type = 5;  // 5 = 232R, 9 = X-series, others are skipped
    std::uint16_t eeprom43 = 0;
    std::uint16_t eeprom44 = 0;
    std::string serialNumber;
    std::string description;
    AdapterFaults faults;
    std::optional<DeviceConfig> device;  // none: an adapter without a device
};

struct BenchConfig {
    std::vector<AdapterConfig> adapters;  // in the library's device list order
};

// A calibrated measuring device with plausible settings.
DeviceConfig DefaultDevice();
// A usable adapter (type 5) without a device that reports `portId`.
AdapterConfig DefaultAdapter(std::uint32_t portId);
BenchConfig DefaultBench();

// The largest bench file that is read (and that a write-back makes).
inline constexpr std::size_t kMaxBenchFileBytes = std::size_t{1} << 20;

// Reads a bench file; on failure `out` is unchanged and `error` says why.
bool LoadBenchFile(const std::string& path, BenchConfig& out, std::string& error);
bool ParseBenchText(std::string_view text, BenchConfig& out, std::string& error);

// A key of a bench file section: every name the reader accepts, as
// docs/bench.md and the fuzzing dictionary must show it.
struct BenchFileKey {
    std::string section;  // "adapterN" or "deviceN"
    std::string name;     // "cell.A" stands for cell.0 to cell.255
    std::string start;    // what every key of the name starts with: the name, or "cell."
};
inline constexpr std::string_view kBenchCellKeyPrefix = "cell.";
// The keys of the reader's key tables and those it reads by hand, in the
// order it reads them.
std::vector<BenchFileKey> BenchFileKeys();

}  // namespace zaz
