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

// The log console of the terminal: one line per log line.
class StreamLog final : public Log {
public:
    explicit StreamLog(std::ostream& out) : out_(out) {}
    void addLine(const std::string& line) override { out_ << line << '\n' << std::flush; }
    // Printed lines cannot be taken back; a new report simply follows.
    void clear() override {}

private:
    std::ostream& out_;
};

struct CliSession {
    FtdiApi& api;
    Clock& clock;
    Log& log;
    std::ostream& err;
    const CliOptions& options;
    FtHandle link = 0;  // 0: closed
    std::ostream* data = nullptr;  // standard output, for what a command prints as data
    // When the command last wrote a device cell: the supply is not switched
    // before the cell had its time to store the value.
    std::optional<std::int64_t> cellWrittenAtMs{};
    JsonReport* report = nullptr;  // under --json: what the command's document holds

    // An error line: into the log and onto standard error.
    void fail(const std::string& line);
};

// Opens the link to the adapter of --port, or else the first one found.
// kExitOk, or kExitNoAdapter after writing why.
int OpenCliLink(CliSession& session);

// Closes the link if it is open.
void CloseCliLink(CliSession& session);

}  // namespace zaz::cli
