/*
 * Queries the device identity and reads the calibration history cells, writing what it finds as
 * log lines. CheckVersion exchanges one version frame and either parses the identity or sorts the
 * failure by the received length and the adapter flag. ReadDeviceInfo sends every cell read
 * through one lambda that shares the stop and loss state. After the first stop or loss, every
 * later read returns nothing without using the link.
 */
#include "core/service/version_info.h"

#include "core/service/eeprom_cells.h"
#include "core/settings/device_cells.h"
#include "core/text/text_encoding.h"
#include "core/text/translate.h"

namespace zaz {
namespace {

constexpr const char* kHyphenLine =
    "-----------------------------------------------------------------------";
// This program's manager version, 5.40, as the compatibility line shows it.
constexpr int kManagerMajor = 5;
constexpr int kManagerMinor = 40;

void WriteIdentityLines(const IdentityBlock& identity, Log& log) {
    const int version = identity.firmwareVersion;
    // The version is one integer with its minor digit last: 54 is shown as V5.4.
    log.addLine(Tr("Gerät V%d.%d", version / 10, version % 10));
    log.addLine(IdentityLabelTexts(identity).id);
    if (identity.requiredVersion == kManagerVersionCode) {
        log.addLine(Tr("Manager-Software V%d.%d ist kompatibel", kManagerMajor, kManagerMinor));
    } else {
        const int required = identity.requiredVersion;
        log.addError(Tr("Falsche Manager-Software Version, benötige V%d.%dx !!!", required / 10,
                        required % 10));
    }
}

}  // namespace

VersionResult CheckVersion(LinkContext& link, FtHandle handle, ReplyBuffer& buffer, Log& log) {
    ClearAdapterLost(link);
    VersionResult result;
    const int received = Exchange(link, handle, CommandFrame(frame::kCmdVersion), buffer.data(),
                                  frame::kIdentityReplyLength);
    if (ReplyValid(buffer.data(), received, frame::kIdentityReplyLength)) {
        result.identity = ParseIdentity(buffer.data());
        result.outcome = result.identity.requiredVersion == kManagerVersionCode
                             ? VersionOutcome::Compatible
                             : VersionOutcome::Incompatible;
        log.clear();
        WriteIdentityLines(result.identity, log);
        return result;
    }
    // A full-length reply that fails ReplyValid counts as a corrupted transfer. Any other count
    // means no reply or a wrong one.
    const bool complete = received == static_cast<int>(frame::kIdentityReplyLength);
    result.outcome = complete ? VersionOutcome::BadCheck : VersionOutcome::NoReply;
    log.addLine(kHyphenLine);
    // The loss check replaces the length-based outcome set above, after the hyphen line has
    // already been written.
    if (link.adapterLost) {
        result.outcome = VersionOutcome::AdapterLost;
        log.addError(AdapterLostLine());
        return result;
    }
    log.addError(complete ? Tr("FEHLER IN DER DATENÜBERTRAGUNG !!!")
                          : Tr("Keine oder falsche Antwort vom Gerät !!!"));
    return result;
}

DeviceInfo ReadDeviceInfo(LinkContext& link, FtHandle handle, ReplyBuffer& buffer, Log& log,
                          const std::function<bool()>& stop) {
    ClearAdapterLost(link);
    DeviceInfo info;
    // A lost adapter ends the read-out as a stop does, with its own line.
    auto read = [&](std::uint8_t cell) -> std::optional<std::uint8_t> {
        // Once stopped is set, the stop hook is not asked again and every later call returns
        // nothing.
        if (info.stopped || (stop && stop())) {
            info.stopped = true;
            return std::nullopt;
        }
        const std::optional<std::uint8_t> value =
            ReadCell(link, handle, buffer, cell, kCellReadPauseMs);
        if (link.adapterLost) {
            log.addError(AdapterLostLine());
            // Setting stopped as well makes the remaining reads skip the link. The caller then
            // returns at its next stopped check.
            info.adapterLost = info.stopped = true;
            return std::nullopt;
        }
        if (!value) {
            ++info.failedReads;
            log.addError(Tr("Zelle %d: keine oder falsche Antwort vom Gerät !", cell));
        }
        return value;
    };
    log.clear();
    const std::optional<std::uint8_t> day = read(cells::kFirstCalDay);
    const std::optional<std::uint8_t> month = read(cells::kFirstCalMonth);
    const std::optional<std::uint8_t> year = read(cells::kFirstCalYear);
    // Checked only after all three date reads, because the lambda turns each read after a stop
    // into nothing.
    if (info.stopped) return info;
    info.day = day.value_or(cells::kErased);
    info.month = month.value_or(cells::kErased);
    info.year = year.value_or(cells::kErased);
    // Only a cell that answered 255 counts as erased. A failed read also leaves 255 through
    // value_or above, but it is excluded here.
    const bool erasedSeen = (day && *day == cells::kErased) ||
                            (month && *month == cells::kErased) ||
                            (year && *year == cells::kErased);
    info.calibrated = day && month && year && !erasedSeen;
    // Day 12, month unread, year 24: nothing is erased and not all three answered, so the date is
    // unread. Day 255 with month unread sets neither flag and is reported as not calibrated.
    info.dateUnread = !erasedSeen && !info.calibrated;
    if (info.dateUnread) {
        log.addError(Tr("Datum der ersten Kalibrierung nicht lesbar !"));
    } else if (!info.calibrated) {
        log.addLine(Tr("Nicht kalibriert!"));
    } else {
        log.addLine(Tr("Erstmalig kalibriert am %d.%02d.%02d", info.day, info.month, info.year));
        std::string mark;
        for (int i = 0; i < 3; ++i) {
            info.tester[i] = read(static_cast<std::uint8_t>(cells::kTesterMark + i)).value_or('?');
            mark += Cp1252CharToUtf8(info.tester[i]);
        }
        // Checked after the loop, so a stop partway through leaves the remaining tester bytes as
        // '?' and no Prüfer line.
        if (info.stopped) return info;
        log.addLine(Tr("Prüfer: %s", mark));
    }
    // The counters are read whatever the date state was. A failed counter read only leaves out its
    // line.
    info.calibrations = read(cells::kCalibrationCount);
    if (info.calibrations) log.addLine(Tr("Kalibrierungen: %d", *info.calibrations));
    info.updates = read(cells::kUpdateCount);
    if (info.updates) log.addLine(Tr("Update: %d", *info.updates));
    return info;
}

}  // namespace zaz
