// monitor [--count N] and test-output: the device read every 400 ms, as the
// window's monitoring does, one line per reading; the output test on top.
#include <iostream>

#include "cli/cli_device.h"
#include "cli/cli_signals.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/std_streams.h"
#include "cli/json_report.h"
#include "cli/service_args.h"
#include "core/service/output_test.h"
#include "core/settings/settings_exchange.h"
#include "core/text/translate.h"

namespace zaz::cli {

namespace {

// Waits until `period` after the start of the previous reading, as a timer
// ticks from start to start; a reading that took longer is followed at once.
void WaitForTick(Clock& clock, std::int64_t previousStartMs) {
    const std::int64_t next = previousStartMs + kMonitorPeriodMs;
    if (clock.nowMs() < next) clock.sleepMs(next - clock.nowMs());
}

constexpr int kBarWidth = 30;
constexpr int kMaxCount = 1'000'000'000;

std::string LitLeds(std::uint8_t status) {
    namespace sb = status_block;
    const struct {
        std::uint8_t bit;
        const char* name;
    } leds[] = {{sb::kLedRed, N_("rot")}, {sb::kLedGreen, N_("grün")}, {sb::kLedBlue, N_("blau")}};
    std::string lit;
    for (const auto& led : leds) {
        if (!(status & led.bit)) continue;
        if (!lit.empty()) lit += ',';
        lit += Translate(led.name);
    }
    return lit.empty() ? "-" : lit;
}

std::string ReadingLine(const StatusBlock& block) {
    namespace sb = status_block;
    const std::uint8_t s = block.status;
    const std::string inputs =
        std::string(s & sb::kInput1 ? "1" : "-") + ' ' + (s & sb::kInput2 ? "2" : "-");
    return Tr("Eingänge: %s  LED: %s  Taster: %s  Ausgang: %s  Pegel: %u", inputs, LitLeds(s),
              Translate(s & sb::kButton ? N_("gedrückt") : N_("frei")),
              Translate(s & sb::kOutput ? N_("EIN") : N_("AUS")), static_cast<unsigned>(block.tk));
}

// The level on the level bar's range, the switch-on and switch-off levels
// marked: "[#########|###   |        ]".
std::string LevelBarText(const StatusBlock& block) {
    if (block.sensitivityDevice()) return {};
    const LevelBarValues v = LevelBarValuesFor(block, false);
    const int span = std::max(1, v.maximum - v.minimum);
    const auto column = [&](int value) {
        return std::clamp((value - v.minimum) * (kBarWidth - 1) / span, 0, kBarWidth - 1);
    };
    std::string bar(kBarWidth, ' ');
    for (int i = 0; i <= column(v.position) && v.position >= v.minimum; ++i) bar[i] = '#';
    bar[column(block.ton)] = '|';
    bar[column(block.toff)] = '|';
    return "[" + bar + "]";
}

// On a terminal one line is rewritten in place; otherwise one line per reading.
class ReadingOutput {
public:
    explicit ReadingOutput(CliSession& session)
        : session_(session), inPlace_(session.data == &std::cout && CanRewriteOutputLine()) {}
    ~ReadingOutput() {
        if (inPlace_ && written_) *session_.data << '\n' << std::flush;
    }
    void show(const StatusBlock& block) {
        const std::string line = ReadingLine(block);
        if (!inPlace_) {
            session_.log.addLine(line);
            return;
        }
        *session_.data << '\r' << line << "  " << LevelBarText(block) << "\x1b[K" << std::flush;
        written_ = true;
    }

private:
    CliSession& session_;
    bool inPlace_;
    bool written_ = false;
};

}  // namespace

int RunMonitor(CliSession& session, const CommandArgs& args) {
    std::vector<std::optional<std::string>> given;
    std::optional<int> count = kMaxCount;
    if (!ParseCommandOptions(args, {"--count"}, given)) {
        count.reset();
    } else if (given[0]) {
        count = ParseNumber(*given[0], kMaxCount);
    }
    if (!count || *count < 1) {
        session.fail(Tr("Aufruf: monitor [--count N] mit N >= 1"));
        return kExitUsage;
    }
    // Ctrl-C ends the readings as a normal end; the device still goes back
    // into its operating mode.
    session.ctrlCEndsWork = true;
    int status = ConnectCliDevice(session);
    if (status == kExitOk) {
        ReadingOutput output(session);
        ReplyBuffer buffer{};
        std::int64_t startMs = session.clock.nowMs();
        // A standard output that takes nothing more ends the readings too.
        for (int reading = 0;
             reading < *count && !StopRequested() && (!session.data || session.data->good());
             ++reading) {
            if (reading > 0) {
                WaitForTick(session.clock, startMs);
                if (StopRequested()) break;
            }
            startMs = session.clock.nowMs();
            const ReadResult read = ReadCliSettings(session, buffer);
            if (!read.ok) {
                status = read.adapterLost ? kExitNoAdapter : kExitDevice;
                break;
            }
            output.show(read.block);
            if (session.report && !session.report->reading(read.block)) break;
        }
    }
    return FinishCliDevice(session, status);
}

int RunTestOutput(CliSession& session, const CommandArgs&) {
    // Ctrl-C ends the test as its button would.
    session.ctrlCEndsWork = true;
    int status = ConnectCliDevice(session);
    if (status == kExitOk) {
        ProgramValues values;
        OutputTest test(values);
        test.start(session.log);
        // Only the readings of the ticks count, as in the window; the connect
        // already made the read that starts monitoring.
        TestTick tick = TestTick::Waiting;
        bool readFailed = false;
        bool adapterLost = false;
        std::int64_t startMs = session.clock.nowMs();
        while (tick == TestTick::Waiting && !StopRequested()) {
            WaitForTick(session.clock, startMs);
            if (StopRequested()) break;
            startMs = session.clock.nowMs();
            const ReadResult read = ReadCliSettings(session, values.replyBuffer);
            values.ReplyOk = read.ok;
            if (!values.ReplyOk) {
                readFailed = true;
                adapterLost = read.adapterLost;
                break;
            }
            tick = test.tick(session.log);
            if (session.report && !session.report->outputTestReading(read.block, tick)) break;
        }
        test.finish(session.log);
        const bool endedByUser = StopRequested() && tick == TestTick::Waiting && !readFailed;
        if (tick != TestTick::Switched && !endedByUser) status = kExitDevice;
        if (adapterLost) status = kExitNoAdapter;
    }
    return FinishCliDevice(session, status);
}

}  // namespace zaz::cli
