#pragma once
// The EEPROM words 0x43 and 0x44 that make an adapter report a given port-ID:
// the chip-ID arithmetic of the link layer run backwards, so a bench can name
// its adapters by the port-IDs the program will list.
#include <cstdint>

namespace zaz {

struct ChipIdWords {
    std::uint16_t word43 = 0;
    std::uint16_t word44 = 0;
};

ChipIdWords EepromWordsForPortId(std::uint32_t portId);

}  // namespace zaz
