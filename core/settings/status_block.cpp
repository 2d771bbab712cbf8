/*
 * Decodes the 42-byte read-all reply into a StatusBlock and derives from it the reference that the
 * reaction byte selects and the sensitivity-device test.
 */
#include "core/settings/status_block.h"

#include <algorithm>

namespace zaz {

namespace sb = status_block;

std::uint16_t StatusBlock::tref() const {
    // Reaction is capped at 2 so the index stays inside the three references: reaction 5 reads
    // references[2].
    const std::size_t k = std::min<std::size_t>(settings[SettingsRecord::kReaction], 2);
    return references[k];
}

bool StatusBlock::sensitivityDevice() const {
    return t == 0 && tk == 0 && temp == 0 && ton == 0 && toff == 0;
}

StatusBlock DecodeStatusBlock(const std::uint8_t* bytes) {
    StatusBlock block;
    std::copy_n(bytes + sb::kSettings, SettingsRecord::kSize, block.settings.bytes().begin());
    block.references = {sb::Word(bytes, sb::kReference0), sb::Word(bytes, sb::kReference1),
                        sb::Word(bytes, sb::kReference2)};
    // High word first: bytes 22..25 = 00 01 00 02 give 0x00010002 = 65538.
    block.counter = (static_cast<std::uint32_t>(sb::Word(bytes, sb::kCounter)) << 16) |
                    sb::Word(bytes, sb::kCounter + 2);
    block.t = sb::Word(bytes, sb::kT);
    block.tk = sb::Word(bytes, sb::kTK);
    block.temp = sb::Word(bytes, sb::kTemp);
    block.ton = sb::Word(bytes, sb::kTon);
    block.toff = sb::Word(bytes, sb::kToff);
    block.status = bytes[sb::kStatusByte];
    block.identity = ParseIdentity(bytes + sb::kIdentity);
    // Any single 0xFF byte in 16..21 sets the flag, so a reference of 0x12FF sets it as well.
    block.referenceByteErased = std::any_of(bytes + sb::kReference0, bytes + sb::kCounter,
                                            [](std::uint8_t b) { return b == 0xFF; });
    return block;
}

}  // namespace zaz
