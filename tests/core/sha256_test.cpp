// SHA-256 from the system library, against the published test vectors, and
// the bytes of an image that the bootloader receives.
#include <gtest/gtest.h>

#include <string>

#include "core/update/sha256.h"

namespace zaz {
namespace {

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
        EXPECT_EQ(Sha256Hex(reinterpret_cast<const std::uint8_t*>(c.text.data()), c.text.size()),
                  c.digest);
    }
}

TEST(Sha256, PayloadIsTheBlocksSent) {
    UpdateImage image;
    ASSERT_TRUE(image.init());
    image.application().bytes[0] = 0x12;
    image.application().bytes[100] = 0x34;  // in block 1
    image.application().lowWritten = 0;
    image.application().highWritten = 100;
    const std::vector<std::uint8_t> payload = BlockPayload(image.application());
    ASSERT_EQ(payload.size(), 128u);  // two blocks of 64 bytes, fill included
    EXPECT_EQ(payload[0], 0x12);
    EXPECT_EQ(payload[100], 0x34);
    EXPECT_EQ(payload[127], 0xFF);
    image.release();
}

}  // namespace
}  // namespace zaz
