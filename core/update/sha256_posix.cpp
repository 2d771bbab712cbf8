#include <nettle/sha2.h>

#include <array>

#include "core/update/sha256.h"

namespace zaz {

std::string Sha256Hex(const std::uint8_t* data, std::size_t size) {
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, size, data);
    std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest{};
    sha256_digest(&context, digest.size(), digest.data());
    return DigestHex(digest.data(), digest.size());
}

}  // namespace zaz
