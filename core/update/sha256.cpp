/*
 * Formats the platform library's SHA-256 digest as text: each of the 32 bytes becomes two
 * lower-case hex digits, high nibble first, 64 characters in all.
 */
#include "core/update/sha256.h"

namespace zaz {

std::string Sha256Hex(const std::uint8_t* data, std::size_t size) {
    Sha256Digest digest{};
    if (!ComputeSha256(data, size, digest)) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (const std::uint8_t byte : digest) {
        text += kHex[byte >> 4];
        text += kHex[byte & 0x0F];
    }
    return text;
}

}  // namespace zaz
