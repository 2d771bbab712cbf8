#pragma once
// What a command works with: the adapter library, the clock, the log on
// standard output, and the one link, which the program closes at its end.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "cli/cli_options.h"
#include "core/clock.h"
#include "core/link/ftdi_api.h"
#include "core/log.h"

namespace zaz::cli {

class JsonReport;

// The log console of the terminal: one line per log line on `out`. An error
// line also goes to `err`, once: when both end up in the same place (one
// terminal, one pipe, one file), it is written there only once.
class StreamLog final : public Log {
public:
    explicit StreamLog(std::ostream& out, std::ostream* err = nullptr, bool merged = false)
        : out_(out), err_(err == &out ? nullptr : err), merged_(merged) {}
    void addLine(const std::string& line) override { out_ << line << '\n' << std::flush; }
    void addError(const std::string& line) override {
        if (!err_) {
            addLine(line);
            return;
        }
        if (!merged_) addLine(line);
        *err_ << line << '\n' << std::flush;
    }
    // Printed lines cannot be taken back; a new report simply follows.
    void clear() override {}

private:
    std::ostream& out_;
    std::ostream* err_;
    bool merged_;
};

struct CliSession {
    FtdiApi& api;
    Clock& clock;
    Log& log;
    std::ostream& err;
    const CliOptions& options;
    FtHandle link = 0;             // 0: closed
    std::ostream* data = nullptr;  // standard output, for what a command prints as data
    // When the command last wrote a device cell: the supply is not switched
    // before the cell had its time to store the value.
    std::optional<std::int64_t> cellWrittenAtMs{};
    JsonReport* report = nullptr;  // under --json: what the command's document holds

    // Ctrl-C ends this command's work as a normal end (monitor, test-output).
    bool ctrlCEndsWork = false;

    // An error line: into the log and onto standard error, seen once.
    void fail(const std::string& line) { log.addError(line); }
};

// The failure line for an adapter that does not open.
std::string AdapterNotOpenedLine(std::uint32_t portId);

// The adapter that the session's link opens: --port, or else the first one
// the link can open; none when no such adapter is found.
std::optional<std::uint32_t> ChosenPortId(CliSession& session);

// Opens the link to the adapter of --port, or else the first one found.
// kExitOk, or kExitNoAdapter after writing why.
int OpenCliLink(CliSession& session);

// Closes the link if it is open.
void CloseCliLink(CliSession& session);

}  // namespace zaz::cli
