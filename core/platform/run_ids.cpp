/*
 * Builds a version 4 UUID from random bytes that the platform file supplies. It sets the version
 * and variant bits and writes the bytes as lowercase hex in the 8-4-4-4-12 grouping.
 */
#include "core/platform/run_ids.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "core/platform/run_ids_platform.h"

namespace zaz {

std::string RandomUuid() {
    std::array<std::uint8_t, 16> bytes{};
    if (!SystemRandomBytes(bytes.data(), bytes.size())) return {};
    // The high nibble of byte 6 becomes 4, so the third group always starts with the digit 4.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    // The top two bits of byte 8 become 10, so the fourth group starts with 8, 9, a or b.
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    std::string text;
    char pair[3];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 give groups of 4, 2, 2, 2 and 6 bytes: 32 hex digits
        // and 36 characters in all.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        // The buffer holds two hex digits and the terminating zero.
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

}  // namespace zaz
