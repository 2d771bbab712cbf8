/*
 * Parses the argv of zazodur-cli in a single left-to-right pass. Each argument is tried in turn as
 * the "--" marker, as the command or a plain argument, as a boolean flag, as a backend option and
 * as --port or --lang. An unknown option before the command is a usage error with a suggestion;
 * after the command it is passed on in args for the command to judge. Parsing stops at the first
 * error, which comes back to the caller as text.
 */
#include "cli/cli_options.h"

#include <charconv>
#include <string_view>

#include "cli/suggest.h"
#include "core/text/translate.h"

namespace zaz::cli {

namespace {

// The value of "--name VALUE" or "--name=VALUE" at argv[i]. Returns the
// arguments used (0: not this option); `missing` when the value is absent.
int OptionValue(int argc, char** argv, int i, std::string_view name, std::string& value,
                bool& missing) {
    const std::string_view arg = argv[i];
    if (arg == name) {
        // A name given last, or followed by a null entry, sets `missing` and consumes only the
        // name itself.
        missing = i + 1 >= argc || !argv[i + 1];
        if (!missing) value = argv[i + 1];
        return missing ? 1 : 2;
    }
    // The '=' test keeps "--portx" from matching "--port"; "--port=" yields an empty value, which
    // also counts as missing.
    if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=') {
        value = std::string(arg.substr(name.size() + 1));
        missing = value.empty();
        return 1;
    }
    return 0;
}

bool ParseFlag(std::string_view arg, CliOptions& options) {
    // Flags may repeat; each occurrence just sets its field to true again.
    if (arg == "--help" || arg == "-h")
        options.help = true;
    else if (arg == "--version")
        options.version = true;
    else if (arg == "--realtime")
        options.realtime = true;
    else if (arg == "--yes")
        options.yes = true;
    else if (arg == "--stay")
        options.stay = true;
    else if (arg == "--json")
        options.json = true;
    else
        return false;
    return true;
}

// --port and --lang; --lang itself is read before parsing (LanguageFromArguments).
int ParseValueOption(int argc, char** argv, int i, CliOptions& options, std::string& error) {
    std::string value;
    bool missing = false;
    // --lang is consumed here, but its value is ignored.
    for (const char* name : {"--port", "--lang"}) {
        const int used = OptionValue(argc, argv, i, name, value, missing);
        if (used == 0) continue;
        if (missing) {
            error = Tr("Der Option %s fehlt ihr Wert.", name);
        } else if (std::string_view(name) == "--port") {
            options.port = ParsePortId(value);
            // Example: "--port 12x" fails ParsePortId and sets the error, yet 2 is still returned,
            // so the main loop stops on the error.
            if (!options.port) error = Tr("Ungültige port-ID: %s", value);
        }
        return used;
    }
    return 0;
}

}  // namespace

std::optional<std::uint32_t> ParsePortId(const std::string& text) {
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Example: "4294967296" overflows (ec is set), "7x" leaves ptr short of end, and "+7", "-1"
    // and " 7" are rejected because from_chars for an unsigned type accepts no sign or space.
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

bool ParseCliOptions(int argc, char** argv, CliOptions& options, std::string& error) {
    if (argc > 0 && argv[0]) options.programPath = argv[0];
    bool optionsEnded = false;
    int i = 1;
    // The loop ends at the first null entry or as soon as any parser has set `error`.
    while (i < argc && argv[i] && error.empty()) {
        const std::string_view arg = argv[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            // Example: "cmd a -- b" gives args [a, b] with operandsFrom 1. For "-- cmd b" the
            // command is still empty here, so operandsFrom is set to 0 once the command arrives.
            if (!options.command.empty()) options.operandsFrom = options.args.size();
            ++i;
            continue;
        }
        // A lone "-" is taken as the command or an argument, not as an option.
        if (optionsEnded || !arg.starts_with("-") || arg == "-") {
            if (options.command.empty()) {
                options.command = arg;
                if (optionsEnded) options.operandsFrom = 0;
            } else {
                options.args.emplace_back(arg);
            }
            ++i;
            continue;
        }
        if (ParseFlag(arg, options)) {
            ++i;
            continue;
        }
        // Backend options are tried before --port and --lang; `used` is the number of arguments
        // consumed, so a separate value is skipped with its name.
        int used = ParseBackendOption(argc, argv, i, options.backend, error);
        if (used == 0) used = ParseValueOption(argc, argv, i, options, error);
        if (used == 0) {
            // After the command an option not global is the command's own.
            if (options.command.empty()) {
                error = Tr("Unbekannte Option: %s", std::string(arg));
                if (const std::string near = ClosestName(arg, GlobalOptionNames()); !near.empty())
                    error += '\n' + Tr("Meinten Sie %s?", near);
                return false;
            }
            options.args.emplace_back(arg);
            used = 1;
        }
        i += used;
    }
    return error.empty();
}

}  // namespace zaz::cli
