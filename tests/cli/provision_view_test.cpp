// provision's live view and summary as a terminal of a given size shows
// them: a failed adapter's line names its failing step and reason while the
// closing restart runs, no frame ever reaches the scrollback, the summary
// fits the terminal's width, and its columns tell apart what failed, what
// was only partly done and what was not asked.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "cli/provision_record.h"
#include "cli/provision_view.h"
#include "core/text/translate.h"
#include "tests/cli/cli_run.h"
#include "tests/common/test_files.h"

namespace zaz::cli {
namespace {

using Json = nlohmann::ordered_json;

// What a terminal of `rows` x `columns` makes of the view's bytes: text
// (wrapping at the right edge), CR, LF, cursor up, erase to the end of the
// line or of the screen. Lines pushed off its top go to its scrollback.
class Terminal {
public:
    // One row of cells per terminal row, each cell holding the bytes of one character; rows start
    // empty and grow as they are written.
    Terminal(int rows, int columns) : cells_(rows), columns_(columns) {}

    // Only ESC [ digits letter sequences, CR, LF and printable characters are understood; a
    // sequence without digits counts as 1, so "\x1b[A" moves up one row.
    void put(const std::string& bytes) {
        for (std::size_t at = 0; at < bytes.size();) {
            const char c = bytes[at];
            if (c == '\x1b' && at + 1 < bytes.size() && bytes[at + 1] == '[') {
                std::size_t end = at + 2;
                while (end < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[end]))) {
                    ++end;
                }
                const std::string digits = bytes.substr(at + 2, end - at - 2);
                control(bytes[end], digits.empty() ? 1 : std::stoi(digits));
                at = end + 1;
            } else if (c == '\r') {
                column_ = 0;
                ++at;
            } else if (c == '\n') {
                lineFeed();
                ++at;
            } else {
                // A UTF-8 lead byte takes its continuation bytes (10xxxxxx) along, so "Ä", two
                // bytes, fills one cell.
                std::size_t next = at + 1;
                while (next < bytes.size() &&
                       (static_cast<unsigned char>(bytes[next]) & 0xC0) == 0x80) {
                    ++next;
                }
                // The wrap waits for the next character after the last column is filled, as
                // terminals do: 120 characters on a 120-column row followed by CR LF give one
                // line, not one plus a blank one.
                if (column_ == columns_) {
                    column_ = 0;
                    lineFeed();
                }
                auto& line = cells_[static_cast<std::size_t>(row_)];
                // Writing past the row's end pads the gap with spaces.
                if (line.size() <= static_cast<std::size_t>(column_)) line.resize(column_ + 1, " ");
                line[static_cast<std::size_t>(column_++)] = bytes.substr(at, next - at);
                at = next;
            }
        }
    }

    // Each row as text with trailing spaces removed; rows never written come out empty.
    std::vector<std::string> screen() const {
        std::vector<std::string> rows;
        for (const auto& line : cells_) rows.push_back(Text(line));
        return rows;
    }
    const std::vector<std::string>& scrollback() const { return scrollback_; }

private:
    // A moves up n rows, stopping at the top; K cuts the cursor's row at the cursor; J does the
    // same and also empties every row below. Any other command fails the test.
    void control(char command, int n) {
        auto& line = cells_[static_cast<std::size_t>(row_)];
        if (command == 'A') {
            row_ = std::max(0, row_ - n);
        } else if (command == 'K' || command == 'J') {
            if (line.size() > static_cast<std::size_t>(column_)) line.resize(column_);
            if (command == 'J') {
                for (std::size_t r = row_ + 1; r < cells_.size(); ++r) cells_[r].clear();
            }
        } else {
            ADD_FAILURE() << "unexpected control sequence " << command;
        }
    }
    // Below the last row a line feed scrolls: the top row goes to the scrollback, the rows move up
    // and an empty row is added, while the cursor keeps its row.
    void lineFeed() {
        if (row_ + 1 < static_cast<int>(cells_.size())) {
            ++row_;
            return;
        }
        scrollback_.push_back(Text(cells_.front()));
        cells_.erase(cells_.begin());
        cells_.emplace_back();
    }

    std::vector<std::vector<std::string>> cells_;
    int columns_;
    int row_ = 0;
    int column_ = 0;
    std::vector<std::string> scrollback_;

    // For an empty or all-space row find_last_not_of gives npos, npos + 1 is 0, and the whole text
    // is erased.
    static std::string Text(const std::vector<std::string>& line) {
        std::string text;
        for (const std::string& cell : line) text += cell;
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }
};

// Counts the bytes that are not UTF-8 continuation bytes, that is code points: "Öl" has three
// bytes and two columns.
std::size_t Columns(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// True when `parts` occur in `text` in this order.
bool InOrder(const std::string& text, const std::vector<std::string>& parts) {
    // Each part is looked for after the end of the one before, so overlapping parts don't count;
    // an empty list is always in order.
    std::size_t at = 0;
    for (const std::string& part : parts) {
        at = text.find(part, at);
        if (at == std::string::npos) return false;
        at += part.size();
    }
    return true;
}

class ProvisionViewTest : public ::testing::Test {
protected:
    // Uses the German texts found from the CLI program's folder, so the expected words below are
    // German.
    void SetUp() override { UseLanguage(ProgramDirectory(ZAZODUR_CLI_PATH), "de"); }
};

// What the child reports, in order: a step starting ("+name"), a step ending
// ("name=outcome"), an error line ("!text"), a block ("#3/16"), the child's
// end ("=outcome").
void Feed(AdapterView& view, const std::vector<std::string>& events) {
    // Each event needs at least one character; for "#3/16" stoi stops at the slash and gives block
    // 3, and the text after the slash gives 16 blocks.
    view.started = true;
    for (const std::string& event : events) {
        const std::string rest = event.substr(1);
        if (event[0] == '+') {
            NoteStep(view, rest, "");
        } else if (event[0] == '!') {
            NoteError(view, rest);
        } else if (event[0] == '#') {
            view.block = std::stoi(rest);
            view.blocks = std::stoi(rest.substr(rest.find('/') + 1));
        } else if (event[0] == '=') {
            view.outcome = OutcomeText(rest);
            view.succeeded = rest == "ok";
        } else {
            // Any other event is "name=outcome", split at its first '='.
            const std::size_t is = event.find('=');
            NoteStep(view, event.substr(0, is), event.substr(is + 1));
        }
    }
}

TEST_F(ProvisionViewTest, AFailedLineKeepsItsStepAndReasonWhileTheRestartRuns) {
    // A connect that fails with a reason; the cases add a restart and the child's end after it.
    const std::vector<std::string> connectFailed = {"+adapter", "adapter=ok", "+connect",
                                                    "!NICHT verbunden(1) !", "connect=failed"};
    // Takes events by value and returns them with more appended, so connectFailed stays as it is
    // for the next case.
    auto with = [](std::vector<std::string> events, const std::vector<std::string>& more) {
        events.insert(events.end(), more.begin(), more.end());
        return events;
    };
    const struct {
        const char* what;
        std::vector<std::string> events;
        std::vector<std::string> shown;  // in this order
        std::vector<std::string> notShown;
    } cases[] = {
        {"the step fails",
         connectFailed,
         {"1002", "connect", "fehlgeschlagen", "NICHT verbunden(1) !"},
         {"..."}},
        {"the restart runs",
         with(connectFailed, {"+restart"}),
         {"1002", "connect", "fehlgeschlagen", "restart ...", "NICHT verbunden(1) !"},
         {"restart  "}},
        {"the restart ended, then the child",
         with(connectFailed, {"+restart", "!Neustart-Zeile", "restart=ok", "=failed"}),
         {"1002", "connect", "fehlgeschlagen", "restart: in Ordnung", "NICHT verbunden(1) !"},
         {"Neustart-Zeile"}},
        {"the restart fails too",
         with(connectFailed, {"+restart", "restart=failed", "=failed"}),
         {"connect", "fehlgeschlagen", "restart: fehlgeschlagen", "NICHT verbunden(1) !"},
         {}},
        {"a line of a step that ended well is no reason",
         {"+connect", "!Warnung", "connect=ok", "+send", "send=failed", "+restart"},
         {"send", "fehlgeschlagen", "restart ..."},
         {"Warnung"}},
        {"the work ended well, the restart failed",
         {"+info", "info=ok", "+restart", "!Kein Neustart", "restart=failed", "=failed"},
         {"restart", "fehlgeschlagen", "Kein Neustart"},
         {"restart:"}},
        {"a stop in the calibration",
         {"+calibrate", "!Abgebrochen durch SIGTERM.", "calibrate=stopped", "+restart"},
         {"calibrate", "abgebrochen", "restart ...", "Abgebrochen durch SIGTERM."},
         {}},
        {"the update under way",
         {"+connect", "connect=ok", "+update", "#3/16"},
         {"update", "Block 3 von 16"},
         {"fehlgeschlagen"}},
        {"an update that is not needed",
         {"+connect", "connect=ok", "update=skipped", "+send"},
         {"send", "..."},
         {"übersprungen"}},
        {"all well",
         {"+info", "info=ok", "+restart", "restart=ok", "=ok"},
         {"restart", "in Ordnung"},
         {"fehlgeschlagen", "restart:"}},
    };
    // Each case draws one adapter with port 1002 on a new 24 x 120 view and checks only the first
    // screen row, where its line lands.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AdapterView view;
        view.portId = 1002;
        Feed(view, c.events);
        std::ostringstream out;
        ProvisionView live(out, true, [] { return TerminalSize{24, 120}; });
        live.refresh({view}, true);
        Terminal terminal(24, 120);
        terminal.put(out.str());
        const std::string line = terminal.screen().front();
        EXPECT_TRUE(InOrder(line, c.shown)) << line;
        for (const std::string& part : c.notShown) {
            EXPECT_EQ(line.find(part), std::string::npos) << part << " in: " << line;
        }
    }
}

// The states of a run of `count` adapters, two at a time: every third one
// fails with a long reason.
std::vector<std::vector<AdapterView>> RunStates(std::size_t count) {
    // Ports run from 8001. The first state has every adapter idle; after that a snapshot follows
    // each change, so with count = 3 there are nine states and index 2 is the failed adapter.
    std::vector<AdapterView> adapters(count);
    for (std::size_t i = 0; i < count; ++i)
        adapters[i].portId = 8001 + static_cast<std::uint32_t>(i);
    std::vector<std::vector<AdapterView>> states = {adapters};
    for (std::size_t i = 0; i < count; ++i) {
        AdapterView& a = adapters[i];
        Feed(a, {"+adapter", "adapter=ok", "+connect"});
        states.push_back(adapters);
        // Indexes 2, 5, 8 and so on fail their connect, so count / 3 adapters fail in all: 8 of
        // 25.
        if (i % 3 == 2) {
            Feed(a,
                 {"!Abgleich Reaktion [schnell] fehlgeschlagen: keine gültige Antwort vom Gerät !",
                  "connect=failed", "+restart"});
            states.push_back(adapters);
        }
        // Adapter i - 1 restarts and ends while adapter i connects, so at most two adapters are at
        // work in any state; it ends ok unless a failed step was recorded for it.
        if (i >= 1) {
            AdapterView& before = adapters[i - 1];
            Feed(before, {"+restart", "restart=ok", before.failedStep.empty() ? "=ok" : "=failed"});
        }
        states.push_back(adapters);
    }
    // The last adapter has no successor to wait for and ends here.
    Feed(adapters.back(),
         {"+restart", "restart=ok", adapters.back().failedStep.empty() ? "=ok" : "=failed"});
    states.push_back(adapters);
    return states;
}

TEST_F(ProvisionViewTest, NoFrameReachesTheScrollback) {
    // Each case gives the adapters, the terminal's rows and columns, and whether the view must
    // switch to its compact form: 25 and 20 adapters don't fit 20 rows, 50 don't fit 10, 3 don't
    // fit 2, while 19 and 5 fit 20 rows and 50 fit 60.
    const struct {
        std::size_t adapters;
        int rows;
        int columns;
        bool compact;
    } cases[] = {
        {25, 20, 80, true}, {19, 20, 80, false},  {20, 20, 80, true}, {5, 20, 80, false},
        {50, 10, 40, true}, {50, 60, 132, false}, {3, 2, 80, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.adapters) + " adapters in " + std::to_string(c.columns) +
                     " x " + std::to_string(c.rows));
        std::ostringstream out;
        ProvisionView live(out, true, [&] { return TerminalSize{c.rows, c.columns}; });
        Terminal terminal(c.rows, c.columns);
        // A screen full of the shell's lines, the cursor on the last row.
        for (int row = 1; row < c.rows; ++row) terminal.put("$ shell\r\n");
        // The shell's lines fill all rows but the last, so the frames must scroll them off before
        // drawing below them.
        for (const std::vector<AdapterView>& state : RunStates(c.adapters)) {
            // Only the bytes of this refresh are passed to the terminal, as each would reach it in
            // turn.
            out.str("");
            live.refresh(state, true);
            terminal.put(out.str());
        }
        // The frames make room below the shell's lines and then are drawn
        // over themselves: the scrollback gets the shell's lines only.
        for (const std::string& line : terminal.scrollback()) EXPECT_EQ(line, "$ shell");
        const std::vector<std::string> screen = terminal.screen();
        for (const std::string& row : screen) {
            EXPECT_LT(Columns(row), static_cast<std::size_t>(c.columns)) << row;
        }
        const auto headers =
            std::count_if(screen.begin(), screen.end(),
                          [](const std::string& row) { return row.rfind("Adapter: ", 0) == 0; });
        // Only the compact form has a header row starting with "Adapter: ".
        EXPECT_EQ(headers, c.compact ? 1 : 0);
        if (c.compact) {
            // The end: every third adapter failed, none runs.
            const int failed = static_cast<int>(c.adapters / 3);
            const std::string counts = Format("in Ordnung: %d  fehlgeschlagen: %d  in Arbeit: 0",
                                              static_cast<int>(c.adapters) - failed, failed);
            const std::string header = *std::find_if(
                screen.begin(), screen.end(),
                [](const std::string& row) { return row.rfind("Adapter: ", 0) == 0; });
            // The counts are checked only on terminals of at least 80 columns; the 40-column case
            // is exempt.
            if (c.columns >= 80) {
                EXPECT_NE(header.find(counts), std::string::npos) << header;
            }
            // As many failed lines as fit below the counts, then what is left.
            const auto failedRows = std::count_if(
                screen.begin(), screen.end(),
                [](const std::string& row) { return row.find("connect  ") != std::string::npos; });
            // All rows but two are room for failed lines; when the failed don't all fit, one of
            // those rows goes to what is left: 50 adapters in 10 rows give 16 failed, room 8 and 7
            // failed rows, while 3 adapters in 2 rows give room 0 and none.
            const int room = std::max(0, c.rows - 2);
            EXPECT_EQ(failedRows, failed <= room ? failed : std::max(0, room - 1)) << [&] {
                std::string all;
                for (const std::string& row : screen) all += row + "|\n";
                return all;
            }();
        } else {
            // Without the compact form the adapters' lines fill the rows just above the last one,
            // in port order: 5 adapters in 20 rows sit on rows 14 to 18.
            for (std::size_t i = 0; i < c.adapters; ++i) {
                EXPECT_EQ(screen[static_cast<std::size_t>(c.rows) - 1 - c.adapters + i].rfind(
                              std::to_string(8001 + i), 0),
                          0u);
            }
        }
    }
}

TEST_F(ProvisionViewTest, FollowsAResize) {
    // 40 rows hold the 25 adapters' lines, so the first frame is the full form.
    std::vector<std::vector<AdapterView>> states = RunStates(25);
    TerminalSize size{40, 100};
    std::ostringstream out;
    ProvisionView live(out, true, [&] { return size; });
    live.refresh(states[3], true);
    const std::string tall = out.str();
    EXPECT_EQ(std::count(tall.begin(), tall.end(), '\n'), 25);  // a line per adapter

    // Shrinking to 20 x 60 forces the compact form for the final state.
    size = TerminalSize{20, 60};
    out.str("");
    live.refresh(states.back(), true);
    const std::string small = out.str();
    // Up over all the lines drawn before; no more lines than the rows hold
    // below the counts, none wider than the terminal; what was left below
    // is erased.
    EXPECT_EQ(small.rfind("\x1b[25A", 0), 0u) << small;
    EXPECT_LE(std::count(small.begin(), small.end(), '\n'), 19);
    EXPECT_EQ(small.substr(small.size() - 3), "\x1b[J");
    // A new terminal drawn from the top: the upward move clamps at row 0 and nothing scrolls off.
    Terminal terminal(20, 60);
    terminal.put(small);
    EXPECT_TRUE(terminal.scrollback().empty());
    EXPECT_EQ(terminal.screen().front().rfind("Adapter: 25", 0), 0u);
}

// Four rows: one that passed, one whose child crashed with every value "-", one whose settings
// failed, and one with a partial calibration shown with a "?".
std::vector<SummaryRow> Rows() {
    std::vector<SummaryRow> rows;
    rows.push_back({8001, "4661", "V4.2 -> V4.3", "geprüft", "15050/15140/15260", "in Ordnung",
                    "Betriebsmodus", 7.1});
    rows.push_back({8002, "-", "-", "-", "-", "Kindprozess abgestürzt", "unbekannt", 0.0});
    rows.push_back(
        {8003, "4661", "V4.2", "fehlgeschlagen", "-", "fehlgeschlagen", "Betriebsmodus", 2.8});
    rows.push_back(
        {8004, "4661", "V4.2", "geprüft", "?/15140/15260", "fehlgeschlagen", "Betriebsmodus", 6.0});
    return rows;
}

TEST_F(ProvisionViewTest, TheSummaryFitsTheTerminalsWidth) {
    const struct {
        std::size_t width;
        std::size_t linesPerAdapter;
    } cases[] = {{0, 1}, {132, 1}, {80, 2}, {60, 7}, {40, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        std::ostringstream out;
        ProvisionView::printSummary(out, Rows(), c.width);
        const std::string text = out.str();
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        if (c.width > 0) {
            for (const std::string& line : lines) EXPECT_LT(Columns(line), c.width) << line;
        }
        // The one- and two-line tables have as many header lines as lines per adapter, the stacked
        // form none: at width 80 that is 2 + 4 × 2 = 10 lines, at 60 it is 4 × 7 = 28.
        const std::size_t heads = c.linesPerAdapter == 7 ? 0 : c.linesPerAdapter;
        EXPECT_EQ(lines.size(), heads + Rows().size() * c.linesPerAdapter) << text;
        // Nothing is left out: each adapter's values in the order of the
        // wide table's columns, or of the stacked one's.
        for (const SummaryRow& r : Rows()) {
            const std::string port = std::to_string(r.portId);
            const std::size_t at = text.find(port);
            // An adapter's text runs from its port to the next port number; 8004 has no 8005 after
            // it, find gives npos, and substr takes the rest of the text.
            const std::string from = text.substr(at, text.find(std::to_string(r.portId + 1)) - at);
            // Seconds are expected with one decimal and a unit, 7.1 as "7.1 s".
            const std::string seconds = Format("%.1f s", r.seconds);
            if (c.linesPerAdapter == 1) {
                EXPECT_TRUE(InOrder(from, {port, r.deviceId, r.firmware, r.settings, r.references,
                                           r.outcome, r.state, seconds}))
                    << text;
            } else {
                // The narrower tables may put the outcome before or after the device id, as long
                // as firmware, settings and references keep their order.
                EXPECT_TRUE(InOrder(from, {port, r.deviceId, r.outcome, r.state, seconds}) ||
                            InOrder(from, {port, r.outcome, r.deviceId}))
                    << text;
                EXPECT_TRUE(InOrder(from, {r.firmware, r.settings, r.references})) << text;
            }
        }
    }
}

// Each step with its outcome and a fixed duration of 100 ms.
Json Steps(const std::vector<std::pair<const char*, const char*>>& steps) {
    Json all = Json::array();
    for (const auto& [step, outcome] : steps)
        all.push_back({{"step", step}, {"outcome", outcome}, {"ms", 100}});
    return all;
}

TEST_F(ProvisionViewTest, TheSummarySaysWhatWasDoneApartFromWhatWasNotAsked) {
    // References stored before a calibration, so each case can tell unchanged, partly and fully
    // changed ones apart.
    const Json before = Json::array({15000, 15100, 15200});
    // Settings column: "geprüft" when settings_verified is true, "abweichend" when false,
    // "ungeprüft" when sent without that field, and the send's own failure or stop; references:
    // the new values with "?" for a missing one, or a failure when none changed or none was
    // stored.
    const struct {
        const char* what;
        Json device;
        const char* settings;
        const char* references;
    } cases[] = {
        {"nothing asked", {{"steps", Steps({{"connect", "ok"}, {"info", "ok"}})}}, "-", "-"},
        {"connect failed",
         {{"steps", Steps({{"connect", "failed"}, {"restart", "ok"}})}},
         "-",
         "-"},
        {"sent and verified",
         {{"settings_verified", true}, {"steps", Steps({{"send", "ok"}, {"verify", "ok"}})}},
         "geprüft",
         "-"},
        {"verified: differs",
         {{"settings_verified", false}, {"steps", Steps({{"send", "ok"}, {"verify", "failed"}})}},
         "abweichend",
         "-"},
        {"sent, the read-back failed",
         {{"steps", Steps({{"send", "ok"}, {"verify", "failed"}})}},
         "ungeprüft",
         "-"},
        {"send failed",
         {{"steps", Steps({{"send", "failed"}, {"restart", "ok"}})}},
         "fehlgeschlagen",
         "-"},
        {"send stopped", {{"steps", Steps({{"send", "stopped"}})}}, "abgebrochen", "-"},
        {"calibrated",
         {{"references_before", before},
          {"references_after", {15050, 15140, 15260}},
          {"steps", Steps({{"calibrate", "ok"}})}},
         "-",
         "15050/15140/15260"},
        {"two of three stored",
         {{"references_before", before},
          {"references_after", {nullptr, 15140, 15260}},
          {"steps", Steps({{"calibrate", "failed"}})}},
         "-",
         "?/15140/15260"},
        {"none stored",
         {{"references_before", before},
          {"references_after", {nullptr, nullptr, nullptr}},
          {"steps", Steps({{"calibrate", "failed"}})}},
         "-",
         "fehlgeschlagen"},
        {"refused before measuring (a sensitivity device)",
         {{"references_before", before},
          {"references_after", before},
          {"steps", Steps({{"calibrate", "failed"}})}},
         "-",
         "fehlgeschlagen"},
        {"stopped before the first measurement",
         {{"references_after", {nullptr, nullptr, nullptr}},
          {"steps", Steps({{"calibrate", "stopped"}})}},
         "-",
         "abgebrochen"},
        {"fields of other types",
         {{"port_id", -3},
          {"device_id", "x"},
          {"settings_verified", "yes"},
          {"references_after", "none"},
          {"steps", Json::array({17, {{"step", 3}}, {{"step", "send"}, {"outcome", "ok"}}})}},
         "ungeprüft",
         "-"},
        {"no steps at all", {{"steps", "none"}, {"outcome", 5}}, "-", "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Fields of the wrong type are passed over: only the well-formed send step counts, and
        // settings_verified given as "yes" leaves the settings unverified.
        const SummaryRow row = SummaryRowOf(c.device);
        EXPECT_EQ(row.settings, c.settings);
        EXPECT_EQ(row.references, c.references);
    }
    // A document that is not an object at all must not throw either.
    EXPECT_NO_THROW(SummaryRowOf(Json(42)));
}

// The same through a run: the device documents the children write are read
// as the table above expects them.
TEST_F(ProvisionViewTest, ARunsSummaryShowsAPartialCalibrationAndAFailedSend) {
    // Four simulated adapters, ports 9001 to 9004, each with its own device section; the rows
    // below give the result each one is expected to reach.
    const std::string bench =
        zaz::test::WriteTempFile("view.ini",
                                 "[adapter1]\nport_id = 9001\n[device1]\n"
                                 "[adapter2]\nport_id = 9002\n[device2]\nmeasure_fails0 = yes\n"
                                 "[adapter3]\nport_id = 9003\n[device3]\nstuck_cells = 6\n"
                                 "[adapter4]\nport_id = 9004\n[device4]\nsilent = yes\n");
    const std::string settings = zaz::test::WriteTempFile(
        "view-settings.ini",
        "[Settings]\nOutput=0\nDynTime=150\nLED1Logic=4\nLED2Logic=8\nLED3Logic=1\nOn=100\n"
        "Off=140\nVibration=1\nLED1Bright=1\nLED2Bright=1\nLED3Bright=1\nFlashTime=50\nLG1=15\n"
        "LG2=12\nReaction=1\n");
    // Provisions all four with settings, calibration and a log file.
    const CliRun run =
        RunProgram({"--simulate=" + bench, "--yes", "provision", "--settings", settings,
                    "--calibrate", "--log", zaz::test::TempPath("view.jsonl")});
    // Status 1, as some adapters fail; the error stream is shown when it differs.
    ASSERT_EQ(run.status, 1) << run.err;
    const struct {
        const char* port;
        std::vector<std::string> shown;  // settings, references, outcome
    } rows[] = {
        {"9001", {"geprüft", "15050/15140/15260", "in Ordnung"}},
        {"9002", {"geprüft", "?/15140/15260", "fehlgeschlagen"}},
        {"9003", {"fehlgeschlagen", "-", "fehlgeschlagen"}},
        {"9004", {"-", "-", "fehlgeschlagen"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.port);
        std::istringstream lines(run.out);
        std::string line;
        // Reads up to the first line starting with the port and a space, the summary's row for
        // that adapter.
        while (std::getline(lines, line) && line.rfind(std::string(row.port) + " ", 0) != 0) {
        }
        EXPECT_TRUE(InOrder(line, row.shown)) << run.out;
    }
}

}  // namespace
}  // namespace zaz::cli
