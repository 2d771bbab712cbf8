/*
 * Reads and writes single device memory cells and lists a range of them into the log. ReadCell
 * sends a read frame, waits, and leaves judging the reply to CellValue. ListCells repeats ReadCell
 * over the addresses, counting unanswered cells in a row so it can give up.
 */
#include "core/service/eeprom_cells.h"

#include "core/text/translate.h"

namespace zaz {

std::optional<std::uint8_t> ReadCell(LinkContext& link, FtHandle handle, ReplyBuffer& buffer,
                                     std::uint8_t cell, std::int64_t pauseMs) {
    const int received = Exchange(link, handle, CellReadFrame(cell), buffer.data(),
                                  frame::kCellReplyLength, pauseMs);
    return CellValue(buffer.data(), received);
}

bool WriteCell(LinkContext& link, FtHandle handle, std::uint8_t cell, std::uint8_t value) {
    // The range check comes before any frame is built, so a refused cell sends nothing and returns
    // false.
    if (cell > frame::kLastWritableCell) return false;
    return SendFrame(link, handle, CellWriteFrame(value, cell)) == link_result::kOk;
}

CellListing ListCells(LinkContext& link, FtHandle handle, ReplyBuffer& buffer, Log& log, int first,
                      const std::function<int()>& last, const std::function<bool()>& stop) {
    // Cleared first so that a loss flag left over from an earlier operation does not end this
    // listing after its first cell.
    ClearAdapterLost(link);
    CellListing listing;
    int inARow = 0;
    log.clear();
    // The bounds keep the address within a byte for the cast below. last() is called on every
    // pass, so the end can move during the listing.
    for (int address = first; address >= 0 && address <= 255 && address <= last(); ++address) {
        if (stop && stop()) {
            listing.stopped = true;
            break;
        }
        // Only when another cell would follow: a silent device costs a
        // time-out per cell.
        if (inARow == kListGiveUpAfter) {
            log.addError(
                Tr("%d Zellen nacheinander ohne Antwort: Lesen abgebrochen !", kListGiveUpAfter));
            listing.gaveUp = true;
            break;
        }
        const auto value =
            ReadCell(link, handle, buffer, static_cast<std::uint8_t>(address), kEepromReadPauseMs);
        if (link.adapterLost) {
            log.addError(AdapterLostLine());
            listing.adapterLost = true;
            break;
        }
        if (!value) {
            listing.unanswered.push_back(address);
            log.addError(Tr("Adr:%d -> keine oder falsche Antwort", address));
            // With kListGiveUpAfter 3, unanswered cells 10, 11 and 12 raise this to 3, and the
            // next pass gives up before reading 13.
            ++inARow;
            continue;
        }
        inARow = 0;
        log.addLine(Format("Adr:%d -> 0x%02X (%d)", address, *value, *value));
        listing.answered.push_back({address, *value});
    }
    return listing;
}

std::string CellWriteQuestion() {
    return Translate(
        "ACHTUNG:\nSoll das EEprom an der angegebenen Adresse überschrieben werden?\n");
}

}  // namespace zaz
