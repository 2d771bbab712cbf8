#include "core/service/calibration.h"

#include <ctime>

#include "core/link/frames.h"
#include "core/platform/local_time.h"
#include "core/service/eeprom_cells.h"
#include "core/settings/device_cells.h"
#include "core/text/text_encoding.h"
#include "core/text/translate.h"

namespace zaz {
namespace {

// Pauses that give the device time to settle on a new reaction speed, to
// finish a measurement, and to store a cell.
constexpr std::int64_t kAfterPreparationMs = 300;
constexpr std::int64_t kSettleSlowMs = 350;
constexpr std::int64_t kSettleMs = 250;
constexpr std::int64_t kStepMs = kCellStoreMs;

// A stored day is 1..31; anything from 32 up (an erased cell reads 255)
// means the device was never calibrated.
constexpr std::uint8_t kFirstUnusedDay = 32;

struct Speed {
    std::uint8_t reaction;
    std::int64_t settleMs;
    const char* announce;
    const char* done;
    const char* failed;
};

// Slow first, fast last: the fast measurement is the one that must succeed.
constexpr Speed kSpeeds[] = {
    {2, kSettleSlowMs, N_("Referenz für Reaktion [langsam]..."),
     N_("Abgleich Reaktion [langsam] OK: [ %d ]"),
     N_("Abgleich Reaktion [langsam] fehlgeschlagen: keine gültige Antwort vom Gerät !")},
    {1, kSettleMs, N_("Referenz für Reaktion [normal]..."),
     N_("Abgleich Reaktion [normal] OK: [ %d ]"),
     N_("Abgleich Reaktion [normal] fehlgeschlagen: keine gültige Antwort vom Gerät !")},
    {0, kSettleMs, N_("Referenz für Reaktion [schnell]..."),
     N_("Abgleich Reaktion [schnell] OK: [ %d ]"),
     N_("Abgleich Reaktion [schnell] fehlgeschlagen: keine gültige Antwort vom Gerät !")},
};

bool Stop(const CalibrationHooks& hooks) { return hooks.stopRequested && hooks.stopRequested(); }

std::optional<std::uint16_t> Measure(LinkContext& link, FtHandle handle, ReplyBuffer& buffer) {
    const int received = Exchange(link, handle, CommandFrame(frame::kCmdMeasure), buffer.data(),
                                  frame::kMeasureReplyLength);
    if (!ReplyValid(buffer.data(), received, frame::kMeasureReplyLength)) return std::nullopt;
    return static_cast<std::uint16_t>(buffer[0] * 256 + buffer[1]);
}

// False when the adapter failed.
bool SetReaction(LinkContext& link, FtHandle handle, std::uint8_t reaction) {
    return WriteCell(link, handle, cells::kReaction, reaction);
}

// Date and tester mark of a first calibration, each cell given time to store.
// False, with the rest left unwritten, when the adapter failed.
bool WriteHistory(LinkContext& link, FtHandle handle, Log& log, const CalendarDate& date,
                  const TesterMark& mark) {
    const std::uint8_t dateCells[][2] = {
        {cells::kFirstCalDay, static_cast<std::uint8_t>(date.day)},
        {cells::kFirstCalMonth, static_cast<std::uint8_t>(date.month)},
        {cells::kFirstCalYear, YearByte(date.year)}};
    for (int i = 0; i < 3; ++i) {
        if (!WriteCell(link, handle, dateCells[i][0], dateCells[i][1])) return false;
        if (i < 2) link.clock.sleepMs(kStepMs);
    }
    log.addLine(Tr("Datum geschrieben..."));
    link.clock.sleepMs(kStepMs);
    for (int i = 0; i < 3; ++i) {
        if (!WriteCell(link, handle, static_cast<std::uint8_t>(cells::kTesterMark + i), mark[i])) {
            return false;
        }
        if (i < 2) link.clock.sleepMs(kStepMs);
    }
    log.addLine(Tr("Prüferkennung geschrieben..."));
    link.clock.sleepMs(kStepMs);
    return true;
}

}  // namespace

CalendarDate LocalToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    LocalTime(now, local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::uint8_t YearByte(int year) { return static_cast<std::uint8_t>((year & 0xFF) + 48); }

std::uint8_t TesterMarkByte(std::string_view utf8Field) { return FirstCharToCp1252(utf8Field); }

bool CalibrationSucceeded(const CalibrationResult& result) {
    if (result.end != CalibrationEnd::DateKept && result.end != CalibrationEnd::DateWritten) {
        return false;
    }
    for (const auto& reference : result.references) {
        if (!reference) return false;
    }
    return true;
}

namespace {

// The steps after the question; the outcome's closing line is Calibrate's.
CalibrationResult RunSteps(LinkContext& link, ReplyBuffer& buffer, Log& log,
                           const CalibrationHooks& hooks, const TesterMark& mark) {
    CalibrationResult result;
    // An adapter lost by a step's own exchange; the reads say it themselves.
    const auto lost = [&] {
        log.addError(AdapterLostLine());
        result.end = CalibrationEnd::AdapterLost;
        return result;
    };
    const std::optional<int> shown = hooks.readSettings();
    // Kept as the device stores it: one unsigned byte.
    const std::uint8_t previous = static_cast<std::uint8_t>(shown.value_or(0));
    if (!shown && link.adapterLost) {
        result.end = CalibrationEnd::AdapterLost;
        return result;
    }
    link.clock.sleepMs(kAfterPreparationMs);
    if (!shown) return result;

    const FtHandle handle = hooks.ensureLink();
    if (handle == 0) {
        result.end = CalibrationEnd::NoLink;
        return result;
    }
    log.clear();

    // Set when the run must not go on to the first-calibration test.
    std::optional<CalibrationEnd> cut;
    for (const Speed& speed : kSpeeds) {
        if (Stop(hooks)) {
            cut = CalibrationEnd::Stopped;
            break;
        }
        result.reaction = speed.reaction;
        if (!SetReaction(link, handle, speed.reaction)) return lost();
        log.addLine(Tr(speed.announce));
        link.clock.sleepMs(speed.settleMs);
        const std::optional<std::uint16_t> value = Measure(link, handle, buffer);
        if (link.adapterLost) return lost();
        result.references[speed.reaction] = value;
        if (value) {
            log.addLine(Tr(speed.done, *value));
            link.clock.sleepMs(kStepMs);
            continue;
        }
        log.addError(Tr(speed.failed));
        if (speed.reaction == 0) cut = CalibrationEnd::FastFailed;
    }
    // Stopped before the first speed was set: the device was not changed.
    if (!result.reaction) {
        result.end = CalibrationEnd::Stopped;
        return result;
    }

    if (!SetReaction(link, handle, previous)) return lost();
    result.reaction = previous;
    log.addLine(Tr("bisherige Reaktion wieder herstellen..."));
    link.clock.sleepMs(kStepMs);

    const std::optional<int> restored = hooks.readSettings();
    if (!restored && link.adapterLost) {
        result.end = CalibrationEnd::AdapterLost;
        return result;
    }
    if (!restored) {
        result.end = cut.value_or(CalibrationEnd::VerifyReadFailed);
        return result;
    }
    result.reaction = *restored;
    if (*restored != static_cast<int>(previous)) {
        log.addError(Tr("Fehler beim Wiederherstellen der Reaktionsgeschwindigkeit!"));
        result.end = cut.value_or(CalibrationEnd::RestoreFailed);
        return result;
    }
    log.addLine(Tr("OK"));
    link.clock.sleepMs(kStepMs);
    if (!cut && Stop(hooks)) cut = CalibrationEnd::Stopped;
    if (cut) {
        result.end = *cut;
        return result;
    }

    const std::optional<std::uint8_t> day =
        ReadCell(link, handle, buffer, cells::kFirstCalDay, kCellReadPauseMs);
    if (link.adapterLost) return lost();
    if (!day) {
        log.addError(
            Tr("Zelle 240 (Tag der ersten Kalibrierung) gab keine gültige Antwort: Datum und "
               "Prüferkennung nicht geschrieben !"));
        result.end = CalibrationEnd::HistoryUnread;
        return result;
    }
    if (*day < kFirstUnusedDay) {
        result.end = CalibrationEnd::DateKept;
        return result;
    }
    result.date = hooks.today();
    if (!WriteHistory(link, handle, log, result.date, mark)) return lost();
    result.end = CalibrationEnd::DateWritten;
    return result;
}

// A run that measured, or tried to, and did not come through says so last,
// so that the log does not end on the restore's "OK". A stop has its own
// line; a run that never began has the read's.
bool EndsFailed(const CalibrationResult& result) {
    switch (result.end) {
        case CalibrationEnd::ReadFailed:
        case CalibrationEnd::NoLink:
        case CalibrationEnd::Stopped:
            return false;
        default:
            return !CalibrationSucceeded(result);
    }
}

}  // namespace

CalibrationResult Calibrate(LinkContext& link, ReplyBuffer& buffer, Log& log,
                            const CalibrationHooks& hooks, const TesterMark& mark) {
    ClearAdapterLost(link);
    const CalibrationResult result = RunSteps(link, buffer, log, hooks, mark);
    if (EndsFailed(result)) log.addError(Tr("Abgleich fehlgeschlagen!"));
    return result;
}

std::string CalibrationQuestion() {
    return Translate("ACHTUNG:\nSoll der Abgleich der Referenzwerte durchgeführt werden?\n");
}

}  // namespace zaz
