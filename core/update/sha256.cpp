#include "core/update/sha256.h"

#include "core/update/block_transfer.h"

namespace zaz {

std::string DigestHex(const std::uint8_t* digest, std::size_t size) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 0x0F];
    }
    return text;
}

std::vector<std::uint8_t> BlockPayload(const HexArea& application) {
    std::vector<std::uint8_t> bytes;
    const int blocks = BlockCount(application);
    bytes.reserve(static_cast<std::size_t>(blocks) * bootloader::kBlockSize);
    for (int index = 0; index < blocks; ++index) {
        const BlockFrame frame = MakeBlockFrame(application, index);
        // Skip the block number (2 bytes) and leave out the check byte.
        bytes.insert(bytes.end(), frame.begin() + 2, frame.begin() + 2 + bootloader::kBlockSize);
    }
    return bytes;
}

}  // namespace zaz
