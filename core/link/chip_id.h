#pragma once
// The port-ID: a number computed from the chip ID in the adapter's EEPROM
// words 0x43 and 0x44, so an adapter keeps it across runs and USB sockets.
// The link computes it forwards; a simulated bench runs the arithmetic
// backwards to give its adapters the port-IDs the program will list.
#include <cstdint>

namespace zaz {

namespace chip_id {
// The EEPROM word offsets that carry the chip ID.
inline constexpr std::uint32_t kWordHigh = 0x43;
inline constexpr std::uint32_t kWordLow = 0x44;
}  // namespace chip_id

struct ChipIdWords {
    std::uint16_t word43 = 0;
    std::uint16_t word44 = 0;
};

// Swap each word's bytes, join them high:low, move the bits of every byte,
// XOR a fixed key.
std::uint32_t PortIdFromEepromWords(std::uint16_t word43, std::uint16_t word44);

// The words that make an adapter report `portId`.
ChipIdWords EepromWordsForPortId(std::uint32_t portId);

}  // namespace zaz
