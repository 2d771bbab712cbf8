#pragma once
// Single device memory cells: a cell read (answered v, v), a cell write, and
// the listing of a range of cells that the EEPROM window and the command line
// share.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/link/frames.h"
#include "core/link/link.h"
#include "core/log.h"
#include "core/settings/program_values.h"

namespace zaz {

// Pause between a cell read's echo and its reply: the service operations
// wait 250 ms, the EEPROM listing 400 ms.
inline constexpr std::int64_t kCellReadPauseMs = 250;
inline constexpr std::int64_t kEepromReadPauseMs = 400;
// Time a cell needs to store a written value before the next cell write or
// before the device's supply may be switched.
inline constexpr std::int64_t kCellStoreMs = 250;

// Sends the cell read, waits `pauseMs`, reads the two reply bytes into
// `buffer`. The value when both came and agree, else nothing.
std::optional<std::uint8_t> ReadCell(LinkContext& link, FtHandle handle, ReplyBuffer& buffer,
                                     std::uint8_t cell, std::int64_t pauseMs);

// Writes one cell; never confirmed by the device. Cells 254 and 255 cannot
// be written (their address bytes mean cell read and command): false and
// nothing sent. False as well when the adapter failed (`link.adapterLost`).
bool WriteCell(LinkContext& link, FtHandle handle, std::uint8_t cell, std::uint8_t value);

// The question a front end asks before a cell write it was told to make,
// translated.
std::string CellWriteQuestion();

struct CellReading {
    int address = 0;
    std::uint8_t value = 0;
};

// Unanswered cells in a row after which a listing gives up: the device has
// most likely stopped answering, and each further cell would cost a time-out.
inline constexpr int kListGiveUpAfter = 3;

struct CellListing {
    std::vector<CellReading> answered;
    std::vector<int> unanswered;  // addresses without a consistent answer
    bool gaveUp = false;          // stopped after kListGiveUpAfter unanswered in a row
    bool stopped = false;         // ended early by the caller's stop check
    bool adapterLost = false;     // ended at a library error, with AdapterLostLine()

    bool complete() const { return unanswered.empty() && !gaveUp && !stopped && !adapterLost; }
};

// Clears the log, then reads the cells from `first` up to and including
// `last()` (asked again before every address), one "Adr:%d -> 0x%02X (%d)"
// line per cell that answered and an error line per cell that did not. After
// kListGiveUpAfter unanswered cells in a row it stops with an error line
// instead of reading the next cell. An
// end below the start reads nothing. `stop`, when given, is asked before
// every cell; true ends the listing there. An adapter that fails ends it at
// once with AdapterLostLine().
CellListing ListCells(LinkContext& link, FtHandle handle, ReplyBuffer& buffer, Log& log, int first,
                      const std::function<int()>& last, const std::function<bool()>& stop = {});

}  // namespace zaz
