#pragma once
// The device's 16-byte configuration. Byte i is device cell i, settings-file
// key `kFieldNames[i]` (bytes 1 and 2 share the key "DynTime") and stored
// preference value "i".
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zaz {

class SettingsRecord {
public:
    static constexpr std::size_t kSize = 16;

    // Byte indices.
    enum Index : std::size_t {
        kOutput = 0,
        kDynTimeHigh = 1,
        kDynTimeLow = 2,
        kLed1Logic = 3,
        kLed2Logic = 4,
        kLed3Logic = 5,
        kOn = 6,
        kOff = 7,
        kVibration = 8,
        kLed1Bright = 9,
        kLed2Bright = 10,
        kLed3Bright = 11,
        kFlashTime = 12,
        kLg1 = 13,
        kLg2 = 14,
        kReaction = 15,
    };

    // Bit fields of byte 0 (`Output`).
    static constexpr std::uint8_t kFunctionMask = 0x03;     // 0 static, 1 dynamic, 2 flip-flop
    static constexpr std::uint8_t kDeltaDigitsMask = 0x3C;  // delta digits n stored as n << 2
    static constexpr int kDeltaDigitsShift = 2;
    static constexpr std::uint8_t kDeltaTastBit = 0x40;  // dynamic key evaluation
    static constexpr std::uint8_t kOutputNcBit = 0x80;   // output logic NC

    // Field name of each byte; the file key of bytes 1 and 2 is "DynTime".
    static constexpr std::array<std::string_view, kSize> kFieldNames = {
        "Output",    "DynTime", "DynTime",   "LED1Logic",  "LED2Logic",  "LED3Logic",
        "On",        "Off",     "Vibration", "LED1Bright", "LED2Bright", "LED3Bright",
        "FlashTime", "LG1",     "LG2",       "Reaction"};

    std::uint8_t& operator[](std::size_t i) { return bytes_[i]; }
    std::uint8_t operator[](std::size_t i) const { return bytes_[i]; }
    const std::array<std::uint8_t, kSize>& bytes() const { return bytes_; }
    std::array<std::uint8_t, kSize>& bytes() { return bytes_; }

    // Dynamic time in milliseconds, bytes 1 (high) and 2 (low).
    std::uint16_t dynTime() const { return dynTimeIn(bytes_); }
    void setDynTime(std::uint16_t ms) { setDynTimeIn(bytes_, ms); }

    // The same for any bytes that hold a record from index 0 on, such as a
    // device's memory cells.
    static constexpr std::uint16_t dynTimeOf(std::uint8_t high, std::uint8_t low) {
        return static_cast<std::uint16_t>(high * 256 + low);
    }
    template <class Bytes>
    static constexpr std::uint16_t dynTimeIn(const Bytes& bytes) {
        return dynTimeOf(bytes[kDynTimeHigh], bytes[kDynTimeLow]);
    }
    template <class Bytes>
    static constexpr void setDynTimeIn(Bytes& bytes, std::uint16_t ms) {
        bytes[kDynTimeHigh] = static_cast<std::uint8_t>(ms / 256);
        bytes[kDynTimeLow] = static_cast<std::uint8_t>(ms % 256);
    }

    friend bool operator==(const SettingsRecord&, const SettingsRecord&) = default;

private:
    std::array<std::uint8_t, kSize> bytes_{};
};

}  // namespace zaz
