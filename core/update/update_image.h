#pragma once
// The update image: the firmware file's two address areas. The application
// area goes to the bootloader; the top area is read like it but never sent.
#include <array>
#include <cstdint>
#include <functional>

#include "core/update/hex_reader.h"

namespace zaz {

namespace image {
inline constexpr std::uint32_t kApplicationStart = 0x0000;
inline constexpr std::uint32_t kApplicationEnd = 0x39FF;  // 232 blocks of 64 bytes
inline constexpr std::uint32_t kTopStart = 0x3A00;
inline constexpr std::uint32_t kTopEnd = 0x3FFF;
inline constexpr std::uint32_t kImageSize = 0x4000;  // 16,384 bytes
inline constexpr std::uint32_t kAllAddressBits = 0xFFFFFFFF;
inline constexpr std::uint8_t kFill = 0xFF;
}  // namespace image

// How an area is set up; tests hand in one that fails.
using AreaInit =
    std::function<int(std::uint32_t, std::uint32_t, std::uint32_t, std::uint8_t, HexArea&)>;

struct UpdateImage {
    std::array<HexArea, 2> areas;
    // Data bytes of the records the reader skipped: outside both areas, or
    // crossing 0x39FF/0x3A00 or 0x3FFF.
    std::uint64_t skippedBytes = 0;

    HexArea& application() { return areas[0]; }
    const HexArea& application() const { return areas[0]; }
    HexArea& top() { return areas[1]; }
    const HexArea& top() const { return areas[1]; }

    // Both areas filled with 0xFF; false (and both released) when a buffer
    // cannot be allocated.
    bool init(const AreaInit& initArea = InitHexArea) {
        if (initArea(image::kApplicationStart, image::kApplicationEnd, image::kAllAddressBits,
                     image::kFill, areas[0]) == 0 &&
            initArea(image::kTopStart, image::kTopEnd, image::kAllAddressBits, image::kFill,
                     areas[1]) == 0) {
            return true;
        }
        release();
        return false;
    }
    void release() {
        for (HexArea& area : areas) FreeHexArea(area);
    }
};

}  // namespace zaz
