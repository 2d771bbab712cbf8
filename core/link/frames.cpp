/*
 * Builds the three-byte request frames, checks replies, and runs the send-and-receive exchange
 * that the rest of the link layer relies on. MakeFrame and SumByte produce the check byte.
 * ReplyValid, CellValue and ParseIdentity interpret replies. SendFrame and Exchange write a frame,
 * drain its echo and read the reply, and any library failure sets the LinkContext's adapterLost
 * flag so later frames are refused.
 */
#include "core/link/frames.h"

#include <array>

#include "core/text/translate.h"

namespace zaz {

Frame MakeFrame(std::uint8_t value, std::uint8_t address) {
    // The check byte starts at 0 and is then replaced by the sum of the first two, e.g.
    // MakeFrame(0xF0, 0xFF): 0xF0 + 0xFF = 0x1EF, kept as 0xEF.
    Frame frame = {value, address, 0};
    frame.back() = SumByte(frame.data(), frame.size() - 1);
    return frame;
}

std::uint8_t SumByte(const std::uint8_t* bytes, std::size_t count) {
    std::uint8_t sum = 0;
    // The cast makes every addition wrap modulo 256.
    for (std::size_t i = 0; i < count; ++i) sum = static_cast<std::uint8_t>(sum + bytes[i]);
    return sum;
}

bool ReplyValid(const std::uint8_t* reply, int received, std::size_t expected) {
    // A negative result code or a length mismatch is rejected before any byte is read; expected 0
    // is refused so that expected - 1 cannot underflow.
    if (expected == 0 || received < 0 || static_cast<std::size_t>(received) != expected) {
        return false;
    }
    return reply[expected - 1] == SumByte(reply, expected - 1);
}

std::optional<std::uint8_t> CellValue(const std::uint8_t* reply, int received) {
    // The length is checked before reply[0] and reply[1] are touched, so a negative error code or
    // a one-byte reply yields nothing.
    if (received != static_cast<int>(frame::kCellReplyLength) || reply[0] != reply[1]) {
        return std::nullopt;
    }
    return reply[0];
}

IdentityBlock ParseIdentity(const std::uint8_t* fourBytes) {
    IdentityBlock identity;
    identity.firmwareVersion = fourBytes[0];
    // Bytes 0x12, 0x34 give device ID 0x1234 = 4660.
    identity.deviceId = static_cast<std::uint16_t>((fourBytes[1] << 8) | fourBytes[2]);
    identity.requiredVersion = fourBytes[3];
    return identity;
}

std::string VersionText(std::uint8_t versionCode) {
    // Only the last decimal digit goes after the point: 54 gives "V5.4", 123 gives "V12.3".
    return "V" + std::to_string(versionCode / 10) + "." + std::to_string(versionCode % 10);
}

IdentityTexts IdentityLabelTexts(const IdentityBlock& identity) {
    IdentityTexts texts;
    texts.version = VersionText(identity.firmwareVersion);
    texts.required = VersionText(identity.requiredVersion) + "x";
    texts.id = "ID:" + std::to_string(identity.deviceId);
    // Any odd device ID means vibration, e.g. 4661 but not 4660.
    texts.vibration = (identity.deviceId & 1u) != 0;
    return texts;
}

// A short write and the echo's contents are not examined: a lost frame shows
// up as a missing or wrong reply, which every caller checks. A library error
// is different: the adapter itself failed, and further frames would only
// fail the same way.
int SendFrame(LinkContext& link, FtHandle handle, const Frame& frame) {
    // Checked before writing, so once the adapter is lost nothing more reaches it.
    if (link.adapterLost) return link_result::kLibraryError;
    const int written =
        WriteBytes(link.api, handle, frame.data(), static_cast<std::uint32_t>(frame.size()));
    std::array<std::uint8_t, frame::kEchoLength> echo{};
    // The echo is read even after a short write; kShortWrite is not kLibraryError, so a short
    // write alone does not mark the adapter lost.
    const int echoed =
        ReadBytes(link.api, handle, echo.data(), static_cast<std::uint32_t>(echo.size()));
    if (written == link_result::kLibraryError || echoed == link_result::kLibraryError) {
        link.adapterLost = true;
        return link_result::kLibraryError;
    }
    return link_result::kOk;
}

int Exchange(LinkContext& link, FtHandle handle, const Frame& frame, std::uint8_t* buffer,
             std::size_t replyLength, std::int64_t pauseMs) {
    // SendFrame fails only with kLibraryError, so that is the only failure this step passes on.
    if (SendFrame(link, handle, frame) != link_result::kOk) return link_result::kLibraryError;
    if (pauseMs > 0) link.clock.sleepMs(pauseMs);
    const int received =
        ReadBytes(link.api, handle, buffer, static_cast<std::uint32_t>(replyLength));
    // A read that times out returns fewer than replyLength bytes without setting the flag; callers
    // compare the count themselves.
    if (received == link_result::kLibraryError) link.adapterLost = true;
    return received;
}

void DumpBytes(Log& log, const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const int value = bytes[i];
        log.addLine(Format("#%d -> 0x%02X (%d)", static_cast<int>(i), value, value));
    }
}

}  // namespace zaz
