// flash FILE: the firmware update without dialogs. The file is read and
// checked before the device is touched, so a bad file never leaves a device
// in its bootloader; then the risk question (--yes), the connect, the
// update-mode command and the block transfer over a link of its own.
#include <iostream>

#include "cli/cli_device.h"
#include "cli/cli_signals.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/std_streams.h"
#include "cli/json_report.h"
#include "cli/firmware_file.h"
#include "core/link/link.h"
#include "core/text/translate.h"
#include "core/update/firmware_update.h"

namespace zaz::cli {

namespace {

constexpr int kBarWidth = 30;

// On a terminal one progress line, rewritten per block, with the time left
// at the pace so far; the transfer's trace lines are kept back and only its
// last report is printed. Elsewhere every line is printed as it comes.
class FlashProgress final : public TransferObserver, public Log {
public:
    explicit FlashProgress(CliSession& session)
        : session_(session), inPlace_(session.data == &std::cout && CanRewriteOutputLine()) {}

    Log& log() { return inPlace_ ? static_cast<Log&>(*this) : session_.log; }

    void progressStarted(int blockCount) override {
        blocks_ = blockCount;
        startUs_ = session_.clock.nowUs();
    }
    void blockStarting(int index, BlockColour) override {
        if (!inPlace_) return;
        const int done = index;
        std::string bar(static_cast<std::size_t>(kBarWidth), ' ');
        for (int k = 0; k < done * kBarWidth / std::max(1, blocks_); ++k) bar[k] = '#';
        std::string left = "--:--";
        if (done > 0) {
            const std::int64_t perBlockUs = (session_.clock.nowUs() - startUs_) / done;
            const std::int64_t leftS = perBlockUs * (blocks_ - done) / 1'000'000;
            left = Format("%02d:%02d", static_cast<int>(leftS / 60), static_cast<int>(leftS % 60));
        }
        *session_.data << '\r' << "[" << bar << "] " << Tr("Block %d von %d", index + 1, blocks_)
                       << "  " << left << "\x1b[K" << std::flush;
        written_ = true;
    }
    void progressEnded() override { endLine(); }
    bool stopRequested(int) override { return StopRequested(); }

    // Log: keeps the lines since the last clear.
    void addLine(const std::string& line) override { lines_.push_back(line); }
    void clear() override { lines_.clear(); }

    // Ends the progress line; on a terminal then the transfer's last report:
    // the outcome after a completed run, the reason after an abort (a stop
    // has none of its own).
    void printReport(TransferOutcome outcome) {
        endLine();
        if (!inPlace_ || lines_.empty() || outcome == TransferOutcome::Stopped) return;
        const bool completed = outcome == TransferOutcome::Programmed ||
                               outcome == TransferOutcome::ProgrammedAfterResends;
        if (completed) {
            for (const std::string& line : lines_) session_.log.addLine(line);
        } else {
            session_.fail(lines_.back());
        }
    }

private:
    void endLine() {
        if (written_) *session_.data << '\n' << std::flush;
        written_ = false;
    }

    CliSession& session_;
    bool inPlace_;
    bool written_ = false;
    int blocks_ = 0;
    std::int64_t startUs_ = 0;
    std::vector<std::string> lines_;
};

// After a transfer that did not complete, the device is not restarted: a
// restart would run an incomplete image, while the bootloader that still
// waits takes a repeated update. The lines say so instead of the restart's
// "Gerät im Betriebsmodus". A transfer that sent nothing is the exception:
// RunFlash restarts that device, whose firmware is unchanged.
int UnfinishedFlash(CliSession& session, TransferOutcome outcome, int confirmed, int blocks) {
    if (outcome == TransferOutcome::Stopped) {
        session.fail(Tr("Update abgebrochen durch %s.", StopSignalName()));
    }
    ReportUnfinishedUpdate(session.log, outcome, confirmed, blocks);
    if (outcome == TransferOutcome::Stopped) return StopExitStatus();
    if (outcome == TransferOutcome::AdapterLost && session.report) session.report->adapterLost();
    return outcome == TransferOutcome::AdapterLost ? kExitNoAdapter : kExitDevice;
}

}  // namespace

int RunFlash(CliSession& session, const CommandArgs& args) {
    const std::string& path = args.at(0);
    UpdateImage image;
    if (const int status = LoadFirmwareFile(session, path, image); status != kExitOk) {
        return status;
    }
    if (session.report) session.report->image(path, image, BlockCount(image.application()));
    ReportSkippedData(session, image);
    if (BlockCount(image.application()) == 0) {
        session.fail(Tr("Die Datei enthält keine Daten für den Programmbereich"));
        return kExitFile;
    }
    if (const int status = ConfirmCli(session, UpdateRiskNotice()); status != kExitOk) {
        return status;
    }

    // 0 when there is none: the connect then fails and says why.
    const std::uint32_t portId = ChosenPortId(session).value_or(0);
    // A stop before the update-mode command leaves the device as it was.
    if (const int status = ConnectCliDevice(session); status != kExitOk || StopRequested()) {
        return FinishCliDevice(session, status);
    }
    LinkContext link{session.api, session.clock};
    AnnounceUpdateMode(session.log);
    ReplyBuffer buffer{};
    FlashProgress progress(session);
    if (!SwitchToUpdateMode(link, session.link, buffer.data(), session.log, progress, false)) {
        return FinishCliDevice(session, link.adapterLost ? kExitNoAdapter : kExitDevice);
    }
    CloseCliLink(session);
    ReportInUpdateMode(session.log);

    const FtHandle handle = OpenAdapter(session.api, portId, kLinkBaud);
    if (handle == 0) {
        session.fail(AdapterNotOpenedLine(portId));
        session.fail(StillInUpdateModeLine());
        return kExitNoAdapter;
    }
    BootloaderLink boot{link, handle, progress.log()};
    int confirmed = 0;
    const TransferOutcome outcome = ProgramBlocks(boot, image, progress, &confirmed);
    progress.printReport(outcome);
    if (session.report) session.report->transfer(outcome);
    CloseAdapter(link, handle);
    if (NothingTransferred(outcome)) {
        // The firmware is as it was: the closing restart brings the device
        // back, wherever the update-mode command left it.
        ReportUnfinishedUpdate(session.log, outcome, 0, BlockCount(image.application()),
                               UpdateRecovery::ClosingRestart);
        session.link = ReopenLink(link, portId);
        if (session.link == 0) session.fail(AdapterNotOpenedLine(portId));
        return FinishCliDevice(session, session.link == 0 ? kExitNoAdapter : kExitDevice);
    }
    if (!TransferSucceeded(outcome)) {
        return UnfinishedFlash(session, outcome, confirmed, BlockCount(image.application()));
    }

    // The image is in the device: a stop from here on changes nothing.
    NoteWorkComplete();
    // The link back for the end of the command, as the window reopens it.
    session.link = ReopenLink(link, portId);
    return FinishCliDevice(session, kExitOk);
}

}  // namespace zaz::cli
