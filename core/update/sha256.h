#pragma once
// SHA-256 from the system's kept library: nettle on POSIX, CNG (bcrypt) on
// Windows. Used for the record of which image a device received.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/update/update_image.h"

namespace zaz {

// The digest of `size` bytes as 64 lower-case hex digits; empty when the
// system library fails (Windows only: nettle cannot fail).
std::string Sha256Hex(const std::uint8_t* data, std::size_t size);

// A digest's bytes as lower-case hex digits, two per byte.
std::string DigestHex(const std::uint8_t* digest, std::size_t size);

// The bytes the bootloader receives: the 64 image bytes of every block
// frame of the application area, in block order.
std::vector<std::uint8_t> BlockPayload(const HexArea& application);

}  // namespace zaz
