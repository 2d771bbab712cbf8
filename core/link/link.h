#pragma once
// The link layer: finding usable adapters, opening and closing the one link,
// moving bytes and switching the CBUS pins. Every function returns a small
// integer or a library status and never throws; all pauses go through the
// clock that the caller hands in.
#include <cstdint>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/link/chip_id.h"
#include "core/link/ftdi_api.h"

namespace zaz {

// The adapter library and the clock that one front end works with.
struct LinkContext {
    FtdiApi& api;
    Clock& clock;
    // Set by the frame layer when the adapter library failed on a transfer
    // (an unplugged adapter): from then on no frame goes out over this
    // context until an operation starts afresh (ClearAdapterLost). Each
    // operation stops at that point and says so with AdapterLostLine().
    bool adapterLost = false;
};

// The start of an operation: the adapter gets its chance again.
inline void ClearAdapterLost(LinkContext& link) { link.adapterLost = false; }

// The one line for an adapter that failed during an operation, translated.
std::string AdapterLostLine();

struct AdapterEntry {
    std::uint32_t portId = 0;
    std::uint32_t libraryIndex = 0;  // what FtdiApi::open takes
};

inline constexpr std::uint32_t kLinkBaud = 2400;
// The search lists at most this many usable adapters, and opening looks at
// the same ones, so every adapter listed can be chosen.
inline constexpr int kSearchMaxAdapters = 50;

// The chip types the program works with (232R and X); the library lists
// others too.
bool IsUsableType(std::uint32_t type);

// 0 and the port-ID, or the failing library status (FtNotSupported for an
// adapter of another type).
FtStatus ReadPortId(FtdiApi& api, std::uint32_t libraryIndex, std::uint32_t& portId);

// Usable adapters in the library's order, at most `maximum`. With
// `moreAttached` the search looks for one usable adapter beyond them (and
// stops there) and says whether it found one.
std::vector<AdapterEntry> ListAdapters(FtdiApi& api, int maximum, bool* moreAttached = nullptr);

// A handle opened at `baud` 8N1, no flow control, read time-out kReadTimeoutMs; 0
// when no usable adapter among the first kSearchMaxAdapters has this port-ID
// or open fails. Adapters after the first match are not touched.
FtHandle OpenAdapter(FtdiApi& api, std::uint32_t portId, std::uint32_t baud);

// Opens the link into `place` unless it is open already. Returns whether the
// link is open afterwards; the window colours the adapter list from it.
bool EnsureLink(FtdiApi& api, FtHandle& place, std::uint32_t portId, std::uint32_t baud);

// Waits (bounded) for the transmit queue to drain, pauses 150 ms, closes.
FtStatus CloseAdapter(LinkContext& link, FtHandle handle);

// What the byte and pin calls below return: kOk, or a negative value that
// says what failed (a read returns its byte count instead of kOk). One
// meaning per value, in every call.
namespace link_result {
inline constexpr int kOk = 0;
inline constexpr int kLibraryError = -1;  // the adapter library reported an error
inline constexpr int kShortWrite = -2;    // fewer bytes written than asked
}  // namespace link_result

// A link result in words, translated, for a message.
std::string LinkResultText(int result);

// kOk all written; kLibraryError; kShortWrite.
int WriteBytes(FtdiApi& api, FtHandle handle, const std::uint8_t* bytes, std::uint32_t count);

// kLibraryError, else the number of bytes received (0..count).
int ReadBytes(FtdiApi& api, FtHandle handle, std::uint8_t* buffer, std::uint32_t count);

// Change byte: bit 4+k set means CBUSk changes to bit k. kOk, or
// kLibraryError when the pins cannot be read or set.
int SetCbusPins(FtdiApi& api, FtHandle handle, std::uint8_t directions, std::uint8_t change);

// CBUS pin roles and the change bytes in use.
namespace cbus {
inline constexpr std::uint8_t kAllOutputs = 0x0F;
inline constexpr std::uint8_t kModeLow = 0x80;    // CBUS3 low
inline constexpr std::uint8_t kModeHigh = 0x88;   // CBUS3 high
inline constexpr std::uint8_t kSupplyOff = 0x40;  // CBUS2 low
inline constexpr std::uint8_t kSupplyOn = 0x44;   // CBUS2 high
inline constexpr std::uint8_t kSupplyPin = 0x04;  // CBUS2 level bit
inline constexpr std::uint8_t kModePin = 0x08;    // CBUS3 level bit
}  // namespace cbus

}  // namespace zaz
