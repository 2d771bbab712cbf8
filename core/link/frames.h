#pragma once
// Request frames and their replies: [value, address, (value + address) mod
// 256]. Address 0xFF makes the value a command, 0xFE a cell to read, any
// other address the cell to write. Every frame comes back as a 3-byte echo.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/link/link.h"
#include "core/log.h"

namespace zaz {

using Frame = std::array<std::uint8_t, 3>;

namespace frame {
inline constexpr std::uint8_t kAddressCommand = 0xFF;
inline constexpr std::uint8_t kAddressCellRead = 0xFE;
inline constexpr std::uint8_t kLastWritableCell = 0xFD;

inline constexpr std::uint8_t kCmdIdentify = 0xF0;
inline constexpr std::uint8_t kCmdReadAll = 0xFE;
inline constexpr std::uint8_t kCmdVersion = 0x02;
inline constexpr std::uint8_t kCmdMeasure = 0xFC;
inline constexpr std::uint8_t kCmdBootloader = 0xFA;

inline constexpr std::size_t kEchoLength = 3;
inline constexpr std::size_t kIdentityReplyLength = 5;  // identity block + check byte
inline constexpr std::size_t kStatusBlockLength = 42;
inline constexpr std::size_t kMeasureReplyLength = 3;  // hi, lo, check
inline constexpr std::size_t kCellReplyLength = 2;     // value, value
inline constexpr std::size_t kBootloaderReplyLength = 1;
}  // namespace frame

Frame MakeFrame(std::uint8_t value, std::uint8_t address);
inline Frame CommandFrame(std::uint8_t command) {
    return MakeFrame(command, frame::kAddressCommand);
}
inline Frame CellReadFrame(std::uint8_t cell) { return MakeFrame(cell, frame::kAddressCellRead); }
inline Frame CellWriteFrame(std::uint8_t value, std::uint8_t cell) {
    return MakeFrame(value, cell);
}

// Sum of `count` bytes mod 256: the check byte of request frames, command
// replies, the status block and the bootloader's block frames.
std::uint8_t SumByte(const std::uint8_t* bytes, std::size_t count);

// A command reply is valid when exactly `expected` bytes arrived and the last
// equals the sum of the others.
bool ReplyValid(const std::uint8_t* reply, int received, std::size_t expected);

// A cell read answered v, v yields v; a short or inconsistent reply nothing.
std::optional<std::uint8_t> CellValue(const std::uint8_t* reply, int received);

// Firmware version, device ID (high byte first), required manager version.
struct IdentityBlock {
    std::uint8_t firmwareVersion = 0;
    std::uint16_t deviceId = 0;
    std::uint8_t requiredVersion = 0;
};
inline constexpr std::size_t kIdentityBlockLength = 4;
inline constexpr std::uint8_t kManagerVersionCode = 54;  // this program, 5.40

IdentityBlock ParseIdentity(const std::uint8_t* fourBytes);

// What the version labels show for an identity block.
struct IdentityTexts {
    std::string version;     // "V4.2"
    std::string required;    // "V5.4x"
    std::string id;          // "ID:4660"
    bool vibration = false;  // bit 0 of the device ID
};
IdentityTexts IdentityLabelTexts(const IdentityBlock& identity);
std::string VersionText(std::uint8_t versionCode);  // 42 -> "V4.2"

// Writes the frame, then reads and drops its 3-byte echo. The echo goes into a
// buffer of its own, so a caller's reply buffer only ever receives replies.
// link_result::kLibraryError, with `link.adapterLost` set, when the library
// failed on the write or the echo; nothing is written once it is set.
int SendFrame(LinkContext& link, FtHandle handle, const Frame& frame);

// SendFrame, then the optional pause, then a read of `replyLength` bytes into
// `buffer`, which needs room for the reply only. Returns the read's count, or
// link_result::kLibraryError (and `link.adapterLost` set) when the library
// failed on any of the three calls; nothing is sent once it is set.
int Exchange(LinkContext& link, FtHandle handle, const Frame& frame, std::uint8_t* buffer,
             std::size_t replyLength, std::int64_t pauseMs = 0);

// "#%d -> 0x%02X (%d)" for each of the first `count` bytes, not translated.
void DumpBytes(Log& log, const std::uint8_t* bytes, std::size_t count);

}  // namespace zaz
