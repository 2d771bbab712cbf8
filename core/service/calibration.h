#pragma once
// The calibration: the device measures its reference value for each of its
// three reaction speeds (slow, normal, fast), the previous reaction is put
// back and checked, and a device calibrated for the first time receives the
// date and the tester mark. Front ends supply the settings read, the link
// and the date through hooks, and do their own question and button states.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/link/link.h"
#include "core/log.h"
#include "core/settings/program_values.h"

namespace zaz {

struct CalendarDate {
    int year = 2000;
    int month = 1;
    int day = 1;
};

// Today's date in the computer's local time zone.
CalendarDate LocalToday();

// The year as the device keeps it: its low 8 bits plus 48, modulo 256
// (the year minus 2000 for 2000..2255).
std::uint8_t YearByte(int year);

// The tester mark byte of one field: the field's first character in the
// Windows code page 1252, "?" for a character that code page cannot hold,
// 0 for an empty field. `utf8Field` is the field's text in UTF-8.
std::uint8_t TesterMarkByte(std::string_view utf8Field);

using TesterMark = std::array<std::uint8_t, 3>;

struct CalibrationHooks {
    // A quiet settings read. The reaction it shows (the window: the item
    // index of its reaction group), or nothing when the read failed. The
    // status block stays in the reply buffer.
    std::function<std::optional<int>()> readSettings;
    // Opens the link if it is not open; the handle, 0 when it stays closed.
    std::function<FtHandle()> ensureLink;
    // The date written on a first calibration.
    std::function<CalendarDate()> today = LocalToday;
    // Asked before each step; true ends the run at that point, after the
    // previous reaction has been put back. Unset: the run is never stopped.
    std::function<bool()> stopRequested;
};

enum class CalibrationEnd {
    ReadFailed,        // the preparation read failed
    NoLink,            // the link could not be opened
    FastFailed,        // the fast measurement gave no valid reply: previous reaction put back
    VerifyReadFailed,  // the read after the restore failed
    RestoreFailed,     // the device shows another reaction than before
    HistoryUnread,     // cell 240 gave no consistent answer: nothing written
    DateKept,          // calibrated before: date and tester mark kept
    DateWritten,       // first calibration: date and tester mark written
    Stopped,           // stopRequested ended the run; previous reaction put back
    AdapterLost,       // the adapter library failed: nothing more was sent
};

struct CalibrationResult {
    CalibrationEnd end = CalibrationEnd::ReadFailed;
    // The measured reference per reaction speed 0 (fast), 1, 2 (slow).
    std::array<std::optional<std::uint16_t>, 3> references;
    CalendarDate date;  // what was written, for DateWritten
    // The reaction speed the device holds at the end as far as the run
    // knows: what the read after the restore showed, else the value last
    // written into cell 15. Nothing when the run never wrote that cell.
    std::optional<int> reaction;
};

// True when the calibration ran through to the first-calibration test (the
// references may still have gaps for the slow and normal speeds).
inline bool CalibrationCompleted(CalibrationEnd end) {
    return end == CalibrationEnd::HistoryUnread || end == CalibrationEnd::DateKept ||
           end == CalibrationEnd::DateWritten;
}

// True when every reference was measured, the reaction was put back and the
// first-calibration test was answered.
bool CalibrationSucceeded(const CalibrationResult& result);

// Runs the whole procedure after the question and with the button disabled.
// Each failed step writes an error line naming it. Whenever the run has
// changed the reaction speed, it puts the previous one back and reads it
// again before it ends, also after a failed fast measurement or a stop.
// An adapter that fails stops the run at once with AdapterLostLine() (the
// hook's read sets `link.adapterLost` when its read met a library error).
// A run that got past the preparation and failed a step ends with
// "Abgleich fehlgeschlagen!", after the restore's lines.
CalibrationResult Calibrate(LinkContext& link, ReplyBuffer& buffer, Log& log,
                            const CalibrationHooks& hooks, const TesterMark& mark);

// The question a front end asks before Calibrate, translated.
std::string CalibrationQuestion();

}  // namespace zaz
