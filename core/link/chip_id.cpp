#include "core/link/chip_id.h"

#include <array>

namespace zaz {
namespace {

constexpr std::uint32_t kChipIdXor = 0xA5F0F7D1;
// Where each bit of a chip-ID byte moves: kChipIdBitTarget[old bit] = new bit.
constexpr std::array<int, 8> kChipIdBitTarget = {1, 6, 0, 7, 3, 4, 2, 5};

std::uint16_t SwapBytes(std::uint16_t word) {
    return static_cast<std::uint16_t>((word << 8) | (word >> 8));
}

std::uint8_t PermuteChipIdByte(std::uint8_t byte) {
    std::uint8_t result = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (byte & (1u << bit)) result |= static_cast<std::uint8_t>(1u << kChipIdBitTarget[bit]);
    }
    return result;
}

// Takes every bit back from where PermuteChipIdByte moved it.
std::uint8_t UnpermuteChipIdByte(std::uint8_t permuted) {
    std::uint8_t byte = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (permuted & (1u << kChipIdBitTarget[bit])) byte |= static_cast<std::uint8_t>(1u << bit);
    }
    return byte;
}

// Applies `step` to each of the four bytes of `x`.
template <class Step>
std::uint32_t EachByte(std::uint32_t x, Step step) {
    std::uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        result |= std::uint32_t{step(static_cast<std::uint8_t>(x >> shift))} << shift;
    }
    return result;
}

}  // namespace

std::uint32_t PortIdFromEepromWords(std::uint16_t word43, std::uint16_t word44) {
    const std::uint32_t x = (std::uint32_t{SwapBytes(word43)} << 16) | SwapBytes(word44);
    return EachByte(x, PermuteChipIdByte) ^ kChipIdXor;
}

ChipIdWords EepromWordsForPortId(std::uint32_t portId) {
    const std::uint32_t x = EachByte(portId ^ kChipIdXor, UnpermuteChipIdByte);
    return {SwapBytes(static_cast<std::uint16_t>(x >> 16)),
            SwapBytes(static_cast<std::uint16_t>(x & 0xFFFF))};
}

}  // namespace zaz
