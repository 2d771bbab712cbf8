#pragma once
// The options of zazodur-cli: global options before or after the command,
// the command and its arguments; "--" ends the options.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backends/backend_select.h"

namespace zaz::cli {

struct CliOptions {
    BackendOptions backend;
    bool realtime = false;  // the simulated bench runs in real time
    bool yes = false;       // answer confirmation questions with Yes
    bool stay = false;      // leave the device in service mode at the end
    bool help = false;
    bool version = false;
    bool json = false;  // one JSON document on standard output, the log on standard error
    std::optional<std::uint32_t> port;  // none: the first adapter found
    std::string programPath;            // argv[0]: provision starts its children beside it
    std::string command;
    std::vector<std::string> args;
    // args from this index on came after "--": operands, never options.
    std::size_t operandsFrom = static_cast<std::size_t>(-1);
};

// Fills `options` from argv; false with `error` on a usage error.
bool ParseCliOptions(int argc, char** argv, CliOptions& options, std::string& error);

// A port-ID: unsigned decimal that fits 32 bits, nothing else.
std::optional<std::uint32_t> ParsePortId(const std::string& text);

}  // namespace zaz::cli
