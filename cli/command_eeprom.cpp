// eeprom-read FROM [TO] and eeprom-write ADDRESS VALUE: single cells of the
// device's memory, as the EEPROM window reads and writes them.
#include "cli/cli_device.h"
#include "cli/cli_signals.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/json_report.h"
#include "cli/service_args.h"
#include "core/link/frames.h"
#include "core/service/eeprom_cells.h"
#include "core/text/translate.h"

namespace zaz::cli {

int RunEepromRead(CliSession& session, const CommandArgs& args) {
    const std::optional<int> first = args.empty() ? std::nullopt : ParseNumber(args[0], 255);
    // With one argument TO takes FROM's value, so "eeprom-read 7" lists cell 7 alone; a second
    // argument is parsed with the same 0..255 bound.
    const std::optional<int> last = args.size() < 2 ? first : ParseNumber(args[1], 255);
    // A reversed range such as "10 5" is a usage error, refused before any connect.
    if (!first || !last || *last < *first) {
        session.fail(Tr("Aufruf: eeprom-read FROM [TO] mit 0 <= FROM <= TO <= 255"));
        return kExitUsage;
    }
    int status = ConnectCliDevice(session);
    if (status == kExitOk) {
        LinkContext link{session.api, session.clock};
        ReplyBuffer buffer{};
        // The last address comes through a callback and the stop check is polled, so a stop signal
        // can end the listing before TO.
        const CellListing listing = ListCells(
            link, session.link, buffer, session.log, *first, [&] { return *last; },
            [] { return StopRequested(); });
        if (session.report) session.report->cells(listing);
        if (!listing.complete()) status = kExitDevice;
        // Checked after completeness so that a lost adapter, which also leaves the listing
        // incomplete, reports kExitNoAdapter rather than kExitDevice.
        if (listing.adapterLost) status = kExitNoAdapter;
    }
    return FinishCliDevice(session, status);
}

int RunEepromWrite(CliSession& session, const CommandArgs& args) {
    const std::optional<int> address =
        args.size() == 2 ? ParseNumber(args[0], frame::kLastWritableCell) : std::nullopt;
    const std::optional<int> value = args.size() == 2 ? ParseNumber(args[1], 255) : std::nullopt;
    if (!address || !value) {
        session.fail(Tr("Aufruf: eeprom-write ADDRESS VALUE mit ADDRESS 0..253 und VALUE 0..255"));
        return kExitUsage;
    }
    // Asked before the connect, so a declined answer never touches the device.
    if (const int status = ConfirmCli(session, CellWriteQuestion()); status != kExitOk) {
        return status;
    }
    int status = ConnectCliDevice(session);
    if (status == kExitOk) {
        LinkContext link{session.api, session.clock};
        if (WriteCell(link, session.link, static_cast<std::uint8_t>(*address),
                      static_cast<std::uint8_t>(*value))) {
            session.cellWrittenAtMs = session.clock.nowMs();
            if (session.report) session.report->cellWritten(*address, *value);
        } else {
            session.fail(AdapterLostLine());
            status = kExitNoAdapter;
        }
    }
    return FinishCliDevice(session, status);
}

}  // namespace zaz::cli
