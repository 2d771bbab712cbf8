#pragma once
// Which adapters the libftdi backend offers, and the adapter library's device
// type for each. Pure functions, so the mapping is tested without hardware.
#include <cstdint>

namespace zaz {

inline constexpr std::uint16_t kFtdiVendorId = 0x0403;
inline constexpr std::uint16_t kFtdiProduct232R = 0x6001;  // also older AM/BM chips
inline constexpr std::uint16_t kFtdiProductX = 0x6015;

// The adapter library's "unknown" device type.
inline constexpr std::uint32_t kFtDeviceUnknown = 3;

// Only these USB product ids can be an FT232R or an FT-X.
bool IsListedProduct(std::uint16_t productId);

// Device type from the USB device release number (bcdDevice), numbered as the
// adapter library numbers it: 0x0600 is a 232R (5), 0x1000 an X-series (9).
// Other chips keep their own type numbers so the link layer skips them.
std::uint32_t DeviceTypeFromRelease(std::uint16_t bcdDevice);

}  // namespace zaz
