#include "backends/sim/chip_id.h"

#include <array>

namespace zaz {
namespace {

constexpr std::uint32_t kChipIdXor = 0xA5F0F7D1;

// kSourceBit[n]: the bit of the stored byte that the forward permutation
// moves to bit n of the chip-ID byte. Undoing it takes bit n back there.
constexpr std::array<int, 8> kSourceBit = {2, 0, 6, 4, 5, 7, 1, 3};

std::uint8_t UnpermuteByte(std::uint8_t permuted) {
    std::uint8_t stored = 0;
    for (int n = 0; n < 8; ++n) {
        if (permuted & (1u << n)) stored |= static_cast<std::uint8_t>(1u << kSourceBit[n]);
    }
    return stored;
}

std::uint16_t SwapBytes(std::uint16_t word) {
    return static_cast<std::uint16_t>((word << 8) | (word >> 8));
}

}  // namespace

ChipIdWords EepromWordsForPortId(std::uint32_t portId) {
    const std::uint32_t permuted = portId ^ kChipIdXor;
    std::uint32_t x = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        x |= std::uint32_t{UnpermuteByte(static_cast<std::uint8_t>(permuted >> shift))} << shift;
    }
    return {SwapBytes(static_cast<std::uint16_t>(x >> 16)),
            SwapBytes(static_cast<std::uint16_t>(x & 0xFFFF))};
}

}  // namespace zaz
