#pragma once
// SHA-256 from the system's kept library: nettle on POSIX, CNG (bcrypt) on
// Windows. Used for the record of which image a device received.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zaz {

using Sha256Digest = std::array<std::uint8_t, 32>;

// The digest of `size` bytes as 64 lower-case hex digits; empty when the
// system library fails (Windows only: nettle cannot fail).
std::string Sha256Hex(const std::uint8_t* data, std::size_t size);

// The digest itself, from the system library (sha256_posix.cpp,
// sha256_windows.cpp); false when the library fails.
bool ComputeSha256(const std::uint8_t* data, std::size_t size, Sha256Digest& digest);

}  // namespace zaz
