#pragma once
// Device memory cells outside the settings record (cells 0..15).
#include <cstdint>

namespace zaz::cells {

inline constexpr int kCount = 256;
inline constexpr std::uint8_t kReaction = 15;      // settings byte 15
inline constexpr std::uint8_t kTesterMark = 230;   // 230..232: three characters
inline constexpr std::uint8_t kFirstCalDay = 240;  // 240..242: day, month, year - 2000
inline constexpr std::uint8_t kFirstCalMonth = 241;
inline constexpr std::uint8_t kFirstCalYear = 242;
inline constexpr std::uint8_t kCalibrationCount = 254;
inline constexpr std::uint8_t kUpdateCount = 255;
inline constexpr std::uint8_t kErased = 0xFF;

}  // namespace zaz::cells
