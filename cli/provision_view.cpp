#include "cli/provision_view.h"

#include <algorithm>

#include "core/text/translate.h"

namespace zaz::cli {

namespace {

constexpr auto kRedrawPause = std::chrono::milliseconds(100);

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

}  // namespace

void ProvisionView::stepEvent(std::uint32_t portId, const std::string& text) {
    if (inPlace_) return;
    // One write per line: lines of two adapters never mix.
    out_ << (std::to_string(portId) + ": " + text + '\n') << std::flush;
}

std::string ProvisionView::lineOf(const AdapterView& a) const {
    std::string line = Padded(std::to_string(a.portId), 12);
    if (!a.started) return line + Tr("wartet");
    line += Padded(a.step, 11);
    if (a.blocks > 0 && a.outcome.empty() && a.step == "update") {
        line += Padded(Tr("Block %d von %d", a.block, a.blocks), 20);
    } else {
        line += Padded("", 20);
    }
    line += a.outcome.empty() ? std::string("...") : a.outcome;
    return line;
}

void ProvisionView::refresh(const std::vector<AdapterView>& adapters, bool now) {
    if (!inPlace_) return;
    const auto time = std::chrono::steady_clock::now();
    if (!now && drawn_ == adapters.size() && time - last_ < kRedrawPause) return;
    last_ = time;
    // Back to the first line, then every line rewritten and its rest erased:
    // nothing is cleared first, so nothing flickers.
    std::string frame;
    if (drawn_ > 0) frame += "\x1b[" + std::to_string(drawn_) + "A";
    for (const AdapterView& adapter : adapters) frame += "\r" + lineOf(adapter) + "\x1b[K\n";
    out_ << frame << std::flush;
    drawn_ = adapters.size();
}

void ProvisionView::printSummary(std::ostream& out, const std::vector<SummaryRow>& rows) {
    const std::vector<std::string> heads = {Tr("port-ID"),       Tr("Geräte-ID"),  Tr("Firmware"),
                                            Tr("Einstellungen"), Tr("Referenzen"), Tr("Ergebnis"),
                                            Tr("Gerät"),         Tr("Dauer")};
    std::vector<std::vector<std::string>> table;
    table.push_back(heads);
    for (const SummaryRow& r : rows) {
        table.push_back({std::to_string(r.portId), r.deviceId, r.firmware, r.settings, r.references,
                         r.outcome, r.state, Format("%.1f s", r.seconds)});
    }
    std::vector<std::size_t> widths(heads.size(), 0);
    for (const auto& row : table) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            widths[c] = std::max(widths[c], Columns(row[c]));
        }
    }
    std::string text;
    for (const auto& row : table) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            line += c + 1 < row.size() ? Padded(row[c], widths[c] + 2) : row[c];
        }
        text += line + '\n';
    }
    out << text << std::flush;
}

}  // namespace zaz::cli
