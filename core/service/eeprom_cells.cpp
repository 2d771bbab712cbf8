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
    if (cell > frame::kLastWritableCell) return false;
    SendFrame(link.api, handle, CellWriteFrame(value, cell));
    return true;
}

std::vector<CellReading> ListCells(LinkContext& link, FtHandle handle, ReplyBuffer& buffer,
                                   Log& log, int first, const std::function<int()>& last) {
    std::vector<CellReading> answered;
    log.clear();
    for (int address = first; address >= 0 && address <= 255 && address <= last(); ++address) {
        const auto value =
            ReadCell(link, handle, buffer, static_cast<std::uint8_t>(address), kEepromReadPauseMs);
        if (!value) continue;
        log.addLine(Format("Adr:%d -> 0x%02X (%d)", address, *value, *value));
        answered.push_back({address, *value});
    }
    return answered;
}

}  // namespace zaz
