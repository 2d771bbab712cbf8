/*
 * Finds, opens and closes adapters and maps raw library calls onto small integer results. An
 * adapter is usable when its type is 232R or X and its chip-ID EEPROM words can be read.
 * ReadPortId opens it briefly to compute its port-ID, and ForUsableAdapters walks the device list
 * with it; ListAdapters and OpenAdapter both build on that walk, so callers pick an adapter by
 * port-ID, not library index. WriteBytes, ReadBytes and SetCbusPins turn statuses into link_result
 * codes, and CloseAdapter drains the transmit queue and pauses before releasing the handle.
 */
#include "core/link/link.h"

#include <iterator>

#include "core/text/translate.h"

namespace zaz {

namespace {

// The transmit queue normally drains in milliseconds; an adapter that never
// reports it empty must not hang the window.
constexpr std::int64_t kDrainLimitMs = 2000;
// Polled every 10 ms against the 2000 ms limit, so the wait makes at most about 200 polls.
constexpr std::int64_t kDrainPollMs = 10;
// Lets the last byte leave the line before the adapter is released.
constexpr std::int64_t kClosePauseMs = 150;

constexpr std::uint32_t kWriteTimeoutMs = 0;

FtStatus ReadChipIdWords(FtdiApi& api, FtHandle handle, std::uint16_t& high, std::uint16_t& low) {
    // The low word is not read when the high one fails; that first failure is returned.
    FtStatus status = api.readEE(handle, chip_id::kWordHigh, high);
    if (status != FtOk) return status;
    return api.readEE(handle, chip_id::kWordLow, low);
}

// Line parameters of the device; their results are not checked because the
// reply checks above reveal a link that does not work.
void SetLineParameters(FtdiApi& api, FtHandle handle, std::uint32_t baud) {
    api.setBaudRate(handle, baud);
    api.setDataCharacteristics(handle, kFtBits8, kFtStopBits1, kFtParityNone);
    api.setFlowControl(handle, kFtFlowNone, 0, 0);
    // The read time-out is the shared kReadTimeoutMs that backends also give new handles.
    api.setTimeouts(handle, kReadTimeoutMs, kWriteTimeoutMs);
}

void WaitForTransmitQueue(LinkContext& link, FtHandle handle) {
    const std::int64_t start = link.clock.nowMs();
    for (;;) {
        std::uint32_t rx = 0, tx = 0, events = 0;
        // A failing getStatus ends the wait just as an empty queue does, so closing always goes
        // ahead.
        if (link.api.getStatus(handle, rx, tx, events) != FtOk || tx == 0) return;
        if (link.clock.nowMs() - start >= kDrainLimitMs) return;
        link.clock.sleepMs(kDrainPollMs);
    }
}

}  // namespace

bool IsUsableType(std::uint32_t type) { return type == FtDevice232R || type == FtDeviceX; }

FtStatus ReadPortId(FtdiApi& api, std::uint32_t libraryIndex, std::uint32_t& portId) {
    FtDeviceDetail detail;
    FtStatus status = api.getDeviceInfoDetail(libraryIndex, detail);
    if (status != FtOk) return status;
    // Types without the CBUS pins are refused before open, so they are never opened;
    // FtNotSupported makes the walk skip them.
    if (!IsUsableType(detail.type)) return FtNotSupported;

    FtHandle handle = 0;
    status = api.open(libraryIndex, handle);
    if (status != FtOk) return status;
    std::uint16_t high = 0, low = 0;
    status = ReadChipIdWords(api, handle, high, low);
    // The handle is closed whatever the EEPROM reads returned; `portId` is written only when both
    // words were read and is left untouched otherwise.
    api.close(handle);
    if (status == FtOk) portId = PortIdFromEepromWords(high, low);
    return status;
}

namespace {

// Walks the usable adapters in the library's order, at most `maximum`, and
// hands each to `visit` until it returns true. Returns whether `visit`
// stopped the walk.
template <typename Visit>
bool ForUsableAdapters(FtdiApi& api, int maximum, Visit visit) {
    std::uint32_t count = 0;
    // A failed device list is treated as no adapters at all.
    if (api.createDeviceInfoList(count) != FtOk) count = 0;
    int usable = 0;
    for (std::uint32_t index = 0; index < count && usable < maximum; ++index) {
        std::uint32_t portId = 0;
        // Failed adapters are skipped and do not count toward `maximum`, so an entry's position in
        // the list can differ from its libraryIndex.
        if (ReadPortId(api, index, portId) != FtOk) continue;
        ++usable;
        if (visit(AdapterEntry{portId, index})) return true;
    }
    return false;
}

}  // namespace

std::vector<AdapterEntry> ListAdapters(FtdiApi& api, int maximum, bool* moreAttached) {
    std::vector<AdapterEntry> entries;
    // One extra usable adapter is walked only to detect more. With maximum 50, the 51st reaches
    // the lambda when entries already holds 50, so it returns true without appending it, and
    // `more` becomes true.
    const int walked = moreAttached ? maximum + 1 : maximum;
    const bool more = ForUsableAdapters(api, walked, [&](const AdapterEntry& entry) {
        if (std::ssize(entries) == maximum) return true;
        entries.push_back(entry);
        return false;
    });
    if (moreAttached) *moreAttached = more;
    return entries;
}

FtHandle OpenAdapter(FtdiApi& api, std::uint32_t portId, std::uint32_t baud) {
    FtHandle handle = 0;
    // Uses the same limit as the search, so only an adapter the search could list can be opened.
    ForUsableAdapters(api, kSearchMaxAdapters, [&](const AdapterEntry& entry) {
        if (entry.portId != portId) return false;
        // The walk stops at the first matching port-ID even when opening fails, so a later adapter
        // with the same port-ID is never tried.
        if (api.open(entry.libraryIndex, handle) != FtOk) handle = 0;
        if (handle != 0) SetLineParameters(api, handle, baud);
        return true;
    });
    return handle;
}

bool EnsureLink(FtdiApi& api, FtHandle& place, std::uint32_t portId, std::uint32_t baud) {
    // An existing handle is reused as is; its port-ID and baud rate are not checked again.
    if (place == 0) place = OpenAdapter(api, portId, baud);
    return place != 0;
}

FtStatus CloseAdapter(LinkContext& link, FtHandle handle) {
    WaitForTransmitQueue(link, handle);
    link.clock.sleepMs(kClosePauseMs);
    return link.api.close(handle);
}

std::string AdapterLostLine() {
    return Tr(
        "Der Adapter antwortet nicht mehr: Vorgang abgebrochen, Adapter prüfen und neu "
        "verbinden !");
}

std::string LinkResultText(int result) {
    switch (result) {
        case link_result::kOk:
            return Translate(N_("in Ordnung"));
        case link_result::kLibraryError:
            return Translate(N_("Fehler der Adapter-Bibliothek"));
        case link_result::kShortWrite:
            return Translate(N_("nicht alle Bytes gesendet"));
        default:
            // Positive results are the byte counts from ReadBytes and Exchange.
            return result > 0 ? Tr("%d Bytes empfangen", result)
                              : Tr("unbekanntes Ergebnis %d", result);
    }
}

int WriteBytes(FtdiApi& api, FtHandle handle, const std::uint8_t* bytes, std::uint32_t count) {
    std::uint32_t written = 0;
    const FtStatus status = api.write(handle, bytes, count, written);
    // The count is checked before the status: any call that wrote fewer than `count` bytes reports
    // kShortWrite, whatever its status.
    if (written < count) return link_result::kShortWrite;
    return status == FtOk ? link_result::kOk : link_result::kLibraryError;
}

int ReadBytes(FtdiApi& api, FtHandle handle, std::uint8_t* buffer, std::uint32_t count) {
    std::uint32_t received = 0;
    if (api.read(handle, buffer, count, received) != FtOk) return link_result::kLibraryError;
    // The result is clamped to `count`, so it never exceeds what the buffer was asked to hold,
    // whatever the backend reports.
    return static_cast<int>(received < count ? received : count);
}

int SetCbusPins(FtdiApi& api, FtHandle handle, std::uint8_t directions, std::uint8_t change) {
    std::uint8_t levels = 0;
    if (api.getBitMode(handle, levels) != FtOk) return link_result::kLibraryError;
    // The upper nibble of `change` selects which pins change and the lower nibble gives their new
    // levels, e.g. 0x44 drives CBUS2 high, 0x40 drives it low, and other pins keep the levels just
    // read.
    for (int pin = 0; pin < 4; ++pin) {
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << pin);
        if (change & (bit << 4))
            levels = static_cast<std::uint8_t>((levels & ~bit) | (change & bit));
    }
    // Directions go in the high nibble and levels in the low one, e.g. directions 0x0F with levels
    // 0b0100 give mask 0xF4.
    const auto mask = static_cast<std::uint8_t>(directions * 16 + (levels & 0x0F));
    return api.setBitMode(handle, mask, kFtBitModeCbusBitbang) == FtOk ? link_result::kOk
                                                                       : link_result::kLibraryError;
}

}  // namespace zaz
