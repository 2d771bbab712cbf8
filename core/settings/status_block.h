#pragma once
// Layout of the 42-byte reply to the read-all command. Multi-byte numbers are
// unsigned, high byte first.
#include <array>
#include <cstddef>
#include <cstdint>

#include "core/link/frames.h"
#include "core/settings/settings_record.h"

namespace zaz::status_block {

inline constexpr std::size_t kLength = 42;
inline constexpr std::size_t kSettings = 0;     // bytes 0..15: the settings image
inline constexpr std::size_t kReference0 = 16;  // reference for reaction 0, 1, 2
inline constexpr std::size_t kReference1 = 18;
inline constexpr std::size_t kReference2 = 20;
inline constexpr std::size_t kCounter = 22;  // 32-bit counter
inline constexpr std::size_t kT = 26;
inline constexpr std::size_t kTK = 28;  // present level
inline constexpr std::size_t kTemp = 30;
inline constexpr std::size_t kTon = 32;   // switch-on level
inline constexpr std::size_t kToff = 34;  // switch-off level
inline constexpr std::size_t kMeasurementsBegin = 26;
inline constexpr std::size_t kMeasurementsEnd = 36;  // one past Toff
inline constexpr std::size_t kStatusByte = 36;
inline constexpr std::size_t kIdentity = 37;  // 4 bytes
inline constexpr std::size_t kCheck = 41;

// Status byte bits.
inline constexpr std::uint8_t kInput1 = 0x01;
inline constexpr std::uint8_t kInput2 = 0x02;
inline constexpr std::uint8_t kLedRed = 0x04;
inline constexpr std::uint8_t kLedGreen = 0x08;
inline constexpr std::uint8_t kLedBlue = 0x10;
inline constexpr std::uint8_t kButton = 0x20;
inline constexpr std::uint8_t kOutput = 0x40;

inline std::uint16_t Word(const std::uint8_t* block, std::size_t offset) {
    return static_cast<std::uint16_t>(block[offset] * 256 + block[offset + 1]);
}

}  // namespace zaz::status_block

namespace zaz {

// The status block decoded: everything but the check byte.
struct StatusBlock {
    SettingsRecord settings;                    // bytes 0..15
    std::array<std::uint16_t, 3> references{};  // per reaction 0, 1, 2
    std::uint32_t counter = 0;
    std::uint16_t t = 0;
    std::uint16_t tk = 0;  // present level
    std::uint16_t temp = 0;
    std::uint16_t ton = 0;   // switch-on level
    std::uint16_t toff = 0;  // switch-off level
    std::uint8_t status = 0;
    IdentityBlock identity;
    // Any of bytes 16..21 is 0xFF: a reference was never calibrated.
    bool referenceByteErased = false;

    // The reference that the reaction byte selects. A reaction above 2 has no
    // reference of its own; it takes the slow one, as the editor shows it.
    std::uint16_t tref() const;
    // Bytes 26..35 all zero: a sensitivity device.
    bool sensitivityDevice() const;
    bool needsCalibration() const { return referenceByteErased; }
};

// Decodes the first 41 bytes of a status block; the check is the caller's.
StatusBlock DecodeStatusBlock(const std::uint8_t* bytes42);

}  // namespace zaz
