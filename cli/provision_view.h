#pragma once
// What provision shows while it runs and at its end. On a terminal one line
// per adapter, rewritten in place (port-ID, step, the update's block count or
// outcome, after a failure the closing step and the reason); with more
// adapters than the terminal has rows, the counts and the lines of the
// running and failed adapters. Elsewhere one line per step event, prefixed
// with the port-ID. Then the summary table, fitted to the terminal's width.
#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/std_streams.h"

namespace zaz::cli {

struct AdapterView {
    std::uint32_t portId = 0;
    std::string step;  // the step running or last finished
    int block = 0;     // the update's block, 0 outside it
    int blocks = 0;
    // The first step that did not end ok, with its outcome's words; the
    // row keeps showing it while the closing restart runs.
    std::string failedStep;
    std::string failedOutcome;
    std::string reason;  // the first error line of the failed step
    // After a failure: the closing step ("restart", "stay") and its
    // outcome's words, empty while it runs.
    std::string closing;
    std::string closingOutcome;
    std::string outcome;  // empty while the adapter runs or waits
    bool succeeded = false;
    bool started = false;
};

// The child's step events and error lines, as the adapter's line shows them.
// `outcome` is the step's outcome code ("ok", "skipped", "failed", ...),
// empty when the step starts.
void NoteStep(AdapterView& view, const std::string& step, const std::string& outcome);
void NoteError(AdapterView& view, const std::string& line);

struct SummaryRow {
    std::uint32_t portId = 0;
    std::string deviceId;    // "-" when unknown
    std::string firmware;    // "V4.2 -> V4.3", "V4.2", "-"
    std::string settings;    // "geprüft", "abweichend", "fehlgeschlagen", ..., "-" not sent
    std::string references;  // after a calibration, "?" for one not stored; "-" without
    std::string outcome;
    std::string state;  // where the run left the device: "Betriebsmodus", "Updatemodus", ...
    double seconds = 0;
};

class ProvisionView {
public:
    using SizeSource = std::function<TerminalSize()>;
    // `size` is asked at each redraw: the terminal may be resized any time.
    ProvisionView(std::ostream& out, bool inPlace, SizeSource size = OutputTerminalSize)
        : out_(out), inPlace_(inPlace), size_(std::move(size)) {}
    bool inPlace() const { return inPlace_; }

    // One line of the step event in line mode; nothing in place.
    void stepEvent(std::uint32_t portId, const std::string& text);
    // Redraws the adapters' lines in place, at most ten times a second
    // unless `now`, in one write.
    void refresh(const std::vector<AdapterView>& adapters, bool now = false);

    // `width` 0: no limit (not a terminal).
    static void printSummary(std::ostream& out, const std::vector<SummaryRow>& rows,
                             std::size_t width = 0);

private:
    std::vector<std::string> frameLines(const std::vector<AdapterView>& adapters,
                                        const TerminalSize& size) const;

    std::ostream& out_;
    bool inPlace_;
    SizeSource size_;
    std::vector<std::size_t> drawn_;  // the columns of each line drawn last
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace zaz::cli
