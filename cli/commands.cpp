#include "cli/commands.h"

#include <array>

#include "core/text/translate.h"

namespace zaz::cli {

namespace {

const std::array kCommands{
    CliCommand{"list", "", N_("die nutzbaren Adapter suchen und mit ihrer port-ID auflisten"), 0, 0,
               &RunList},
};

}  // namespace

std::span<const CliCommand> CliCommands() { return kCommands; }

const CliCommand* FindCommand(std::string_view name) {
    for (const CliCommand& command : kCommands) {
        if (name == command.name) return &command;
    }
    return nullptr;
}

}  // namespace zaz::cli
