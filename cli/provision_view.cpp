#include "cli/provision_view.h"

#include <algorithm>
#include <iostream>

#include "cli/provision_record.h"
#include "core/text/translate.h"

namespace zaz::cli {

namespace {

constexpr auto kRedrawPause = std::chrono::milliseconds(100);

using Table = std::vector<std::vector<std::string>>;

// Width in characters, not bytes: UTF-8 continuation bytes take no column.
std::size_t Columns(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string Padded(std::string text, std::size_t width) {
    const std::size_t columns = Columns(text);
    if (columns < width) text.append(width - columns, ' ');
    return text;
}

// At most `width` columns; a cut line ends with "…" so that it is not taken
// for the whole text.
std::string Cut(const std::string& text, std::size_t width) {
    if (Columns(text) <= width) return text;
    if (width == 0) return {};
    std::size_t kept = 0;
    std::size_t at = 0;
    for (; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
        if (kept == width - 1) break;
        ++kept;
    }
    return text.substr(0, at) + "\xE2\x80\xA6";
}

// The rows with their columns padded to the widest cell, two spaces apart;
// a row may have fewer cells than others. The last cell is not padded.
std::vector<std::string> Aligned(const Table& table) {
    std::vector<std::size_t> widths;
    for (const auto& row : table) {
        if (widths.size() < row.size()) widths.resize(row.size(), 0);
        for (std::size_t c = 0; c < row.size(); ++c) {
            widths[c] = std::max(widths[c], Columns(row[c]));
        }
    }
    std::vector<std::string> lines;
    for (const auto& row : table) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            line += c + 1 < row.size() ? Padded(row[c], widths[c] + 2) : row[c];
        }
        lines.push_back(line);
    }
    return lines;
}

bool Fits(const std::vector<std::string>& lines, std::size_t width) {
    // A line as wide as the terminal leaves some consoles on the next row.
    return width == 0 || std::all_of(lines.begin(), lines.end(), [&](const std::string& line) {
               return Columns(line) < width;
           });
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
    return text;
}

std::string Duration(const SummaryRow& row) { return Format("%.1f s", row.seconds); }

std::string RowLine(const AdapterView& a, std::size_t portWidth) {
    std::string line = Padded(std::to_string(a.portId), portWidth);
    if (!a.started) return line + Tr("wartet");
    const bool failed = !a.failedStep.empty();
    line += Padded(failed ? a.failedStep : a.step, 11);
    std::string state;
    if (!a.outcome.empty()) {
        state = a.outcome;
    } else if (failed) {
        state = a.failedOutcome;
    } else if (a.blocks > 0 && a.step == "update") {
        state = Tr("Block %d von %d", a.block, a.blocks);
    } else {
        state = "...";
    }
    const bool showReason = failed || (!a.outcome.empty() && !a.succeeded);
    std::string closing;
    if (!a.closing.empty()) {
        closing =
            a.closingOutcome.empty() ? a.closing + " ..." : a.closing + ": " + a.closingOutcome;
    }
    if (closing.empty() && (!showReason || a.reason.empty())) return line + state;
    line += Padded(state, 18) + Padded(closing, 21);
    return showReason ? line + a.reason : line;
}

bool Running(const AdapterView& a) { return a.started && a.outcome.empty(); }
bool Failed(const AdapterView& a) { return !a.outcome.empty() && !a.succeeded; }

// More adapters than rows: the counts, then the failed adapters (they need
// the operator) and the running ones, as many as the rows hold.
std::size_t PortWidth(const std::vector<AdapterView>& adapters) {
    std::size_t width = 0;
    for (const AdapterView& a : adapters)
        width = std::max(width, Columns(std::to_string(a.portId)));
    return width + 2;
}

std::vector<std::string> CompactLines(const std::vector<AdapterView>& adapters, std::size_t lines) {
    int ok = 0;
    int failed = 0;
    int running = 0;
    int waiting = 0;
    for (const AdapterView& a : adapters) {
        ok += a.succeeded ? 1 : 0;
        failed += Failed(a) ? 1 : 0;
        running += Running(a) ? 1 : 0;
        waiting += a.started ? 0 : 1;
    }
    std::vector<std::string> frame = {
        Tr("Adapter: %d  in Ordnung: %d  fehlgeschlagen: %d  in Arbeit: %d  wartend: %d",
           static_cast<int>(adapters.size()), ok, failed, running, waiting)};
    const std::size_t room = lines > 1 ? lines - 1 : 0;
    std::vector<std::size_t> shown;
    for (const auto wanted : {Failed, Running}) {
        for (std::size_t i = 0; i < adapters.size(); ++i) {
            if (wanted(adapters[i])) shown.push_back(i);
        }
    }
    const std::size_t all = shown.size();
    if (all > room) shown.resize(room > 0 ? room - 1 : 0);
    std::sort(shown.begin(), shown.end());
    const std::size_t portWidth = PortWidth(adapters);
    for (const std::size_t i : shown) frame.push_back(RowLine(adapters[i], portWidth));
    if (all > shown.size() && room > 0) {
        frame.push_back(Tr("… und %d weitere", static_cast<int>(all - shown.size())));
    }
    return frame;
}

}  // namespace

void NoteStep(AdapterView& view, const std::string& step, const std::string& outcome) {
    const bool failedBefore = !view.failedStep.empty();
    if (outcome.empty()) {
        view.step = step;
        if (failedBefore) {
            view.closing = step;
            view.closingOutcome.clear();
        } else {
            view.reason.clear();  // the lines of a step that ended well are no reason
        }
        return;
    }
    view.step = step;
    if (outcome == "ok" || outcome == "skipped") {
        if (failedBefore) view.closingOutcome = OutcomeText(outcome);
        return;
    }
    if (failedBefore) {
        view.closingOutcome = OutcomeText(outcome);
    } else {
        view.failedStep = step;
        view.failedOutcome = OutcomeText(outcome);
    }
}

void NoteError(AdapterView& view, const std::string& line) {
    // What the closing restart says after a failure is not its reason.
    if (view.failedStep.empty() && view.reason.empty()) view.reason = line;
}

void ProvisionView::stepEvent(std::uint32_t portId, const std::string& text) {
    if (inPlace_) return;
    // One write per line: lines of two adapters never mix.
    out_ << (std::to_string(portId) + ": " + text + '\n') << std::flush;
}

std::vector<std::string> ProvisionView::frameLines(const std::vector<AdapterView>& adapters,
                                                   const TerminalSize& size) const {
    // One row stays for the cursor below the frame: a frame as high as the
    // terminal would push its first line into the scrollback.
    const std::size_t lines = size.rows > 1 ? static_cast<std::size_t>(size.rows) - 1 : 1;
    if (adapters.size() > lines) return CompactLines(adapters, lines);
    std::vector<std::string> frame;
    const std::size_t portWidth = PortWidth(adapters);
    for (const AdapterView& adapter : adapters) frame.push_back(RowLine(adapter, portWidth));
    return frame;
}

void ProvisionView::refresh(const std::vector<AdapterView>& adapters, bool now) {
    if (!inPlace_) return;
    const auto time = std::chrono::steady_clock::now();
    if (!now && !drawn_.empty() && time - last_ < kRedrawPause) return;
    last_ = time;
    const TerminalSize size = size_ ? size_() : TerminalSize{};
    const std::size_t width = static_cast<std::size_t>(std::max(size.columns, 2));
    // Back to the first line, then every line rewritten and its rest erased,
    // and what an earlier, higher frame left below erased: nothing is
    // cleared first, so nothing flickers. A terminal made narrower has
    // wrapped the lines drawn before onto more rows.
    std::size_t up = 0;
    for (const std::size_t columns : drawn_) up += columns == 0 ? 1 : (columns + width - 1) / width;
    std::string frame;
    if (up > 0) frame += "\x1b[" + std::to_string(up) + "A";
    drawn_.clear();
    for (const std::string& line : frameLines(adapters, size)) {
        const std::string shown = Cut(line, width - 1);
        drawn_.push_back(Columns(shown));
        frame += "\r" + shown + "\x1b[K\n";
    }
    frame += "\r\x1b[J";  // a line feed alone need not return to the first column
    if (&out_ == &std::cout) {
        out_.flush();
        if (!WriteOutputAtOnce(frame)) out_.setstate(std::ios::badbit);
    } else {
        out_ << frame << std::flush;
    }
}

void ProvisionView::printSummary(std::ostream& out, const std::vector<SummaryRow>& rows,
                                 std::size_t width) {
    const std::string port = Tr("port-ID");
    const std::string device = Tr("Geräte-ID");
    const std::string firmware = Tr("Firmware");
    const std::string settings = Tr("Einstellungen");
    const std::string references = Tr("Referenzen");
    const std::string outcome = Tr("Ergebnis");
    const std::string state = Tr("Gerät");
    const std::string duration = Tr("Dauer");

    Table wide = {{port, device, firmware, settings, references, outcome, state, duration}};
    for (const SummaryRow& r : rows) {
        wide.push_back({std::to_string(r.portId), r.deviceId, r.firmware, r.settings, r.references,
                        r.outcome, r.state, Duration(r)});
    }
    std::vector<std::string> lines = Aligned(wide);
    if (Fits(lines, width)) {
        out << Joined(lines) << std::flush;
        return;
    }
    // Two lines per adapter: what became of it, then what was done.
    Table stacked = {{port, device, outcome, state, duration},
                     {"", firmware, settings, references}};
    for (const SummaryRow& r : rows) {
        stacked.push_back({std::to_string(r.portId), r.deviceId, r.outcome, r.state, Duration(r)});
        stacked.push_back({"", r.firmware, r.settings, r.references});
    }
    lines = Aligned(stacked);
    if (Fits(lines, width)) {
        out << Joined(lines) << std::flush;
        return;
    }
    // A line per value.
    std::string text;
    for (const SummaryRow& r : rows) {
        text += std::to_string(r.portId) + "  " + r.outcome + '\n';
        const Table values = {{"", device, r.deviceId},   {"", firmware, r.firmware},
                              {"", settings, r.settings}, {"", references, r.references},
                              {"", state, r.state},       {"", duration, Duration(r)}};
        text += Joined(Aligned(values));
    }
    out << text << std::flush;
}

}  // namespace zaz::cli
