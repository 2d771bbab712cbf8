// SHA-256 from the system library, against the published test vectors.
#include <gtest/gtest.h>

#include <string>

#include "core/update/sha256.h"

namespace zaz {
namespace {

// The three inputs are empty, three bytes, and a 56-byte string whose padding needs a second
// 64-byte block.
TEST(Sha256, PublishedVectors) {
    const struct {
        std::string text;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const auto& c : cases) {
        // The text is passed as raw bytes and a length, and the digest is compared as lowercase
        // hex.
        EXPECT_EQ(Sha256Hex(reinterpret_cast<const std::uint8_t*>(c.text.data()), c.text.size()),
                  c.digest);
    }
}

}  // namespace
}  // namespace zaz
