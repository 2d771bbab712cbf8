#include "cli/commands.h"

#include <array>

#include "core/text/translate.h"

namespace zaz::cli {

namespace {

const std::array kCommands{
    CliCommand{"list", "", N_("die nutzbaren Adapter suchen und mit ihrer port-ID auflisten"), 0, 0,
               &RunList},
    CliCommand{"connect", "", N_("das Gerät im Servicemodus neu starten und identifizieren"), 0, 0,
               &RunConnect},
    CliCommand{"disconnect", "", N_("das Gerät im Betriebsmodus neu starten"), 0, 0,
               &RunDisconnect},
    CliCommand{"read", "[--save FILE]",
               N_("die Einstellungen auslesen und als Einstellungsdatei ausgeben (oder in FILE "
                  "speichern)"),
               0, 2, &RunRead},
    CliCommand{"send", "FILE",
               N_("die Einstellungen aus FILE übertragen und durch Rücklesen prüfen"), 1, 1,
               &RunSend},
    CliCommand{"verify", "FILE",
               N_("die Einstellungen des Geräts mit FILE vergleichen"), 1, 1, &RunVerify},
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
