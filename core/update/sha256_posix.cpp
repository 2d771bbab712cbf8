/*
 * Computes SHA-256 with nettle in one pass over the whole buffer; nettle's calls report no errors,
 * so the result is always true.
 */
#include <nettle/sha2.h>

#include "core/update/sha256.h"

namespace zaz {

// Ensures sha256_digest fills exactly the digest array.
static_assert(SHA256_DIGEST_SIZE == sizeof(Sha256Digest));

bool ComputeSha256(const std::uint8_t* data, std::size_t size, Sha256Digest& digest) {
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, size, data);
    sha256_digest(&context, digest.size(), digest.data());
    return true;
}

}  // namespace zaz
