/*
 * Holds the fixed table of command-line commands and looks commands up in it by name. Each entry
 * gives a name, a usage text, a translatable description marked with N_, two counts, and the
 * function that runs the command. The counts are 0 and 2 for read, whose usage takes either
 * nothing or "--save FILE". Some entries also name a function that picks file paths out of the
 * arguments. CliCommands exposes the table as a span, and FindCommand searches it for an exact
 * name.
 */
#include "cli/commands.h"

#include <array>

#include "core/text/translate.h"

namespace zaz::cli {

namespace {

// Six entries name a file-picking function (read, send, verify, hex, flash, provision); the other
// ten leave that member out.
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
               0, 2, &RunRead, &SaveOptionFile},
    CliCommand{"send", "FILE",
               N_("die Einstellungen aus FILE übertragen und durch Rücklesen prüfen"), 1, 1,
               &RunSend, &FileOperand},
    CliCommand{"verify", "FILE", N_("die Einstellungen des Geräts mit FILE vergleichen"), 1, 1,
               &RunVerify, &FileOperand},
    CliCommand{"calibrate", "[--tester ABC] [--date YYYY-MM-DD]",
               N_("die Referenzwerte abgleichen; beim ersten Mal Datum und Prüfer speichern"), 0, 4,
               &RunCalibrate},
    CliCommand{"monitor", "[--count N]",
               N_("das Gerät alle 400 ms auslesen und Eingänge, LEDs, Taster, Ausgang und Pegel "
                  "zeigen"),
               0, 2, &RunMonitor},
    CliCommand{"test-output", "", N_("Ausgangstest: warten, bis der Ausgang umschaltet"), 0, 0,
               &RunTestOutput},
    CliCommand{"version", "", N_("Version und benötigte Manager-Version prüfen"), 0, 0,
               &RunVersion},
    CliCommand{"info", "", N_("Kalibrierdatum, Prüfer und Zähler auslesen"), 0, 0, &RunInfo},
    CliCommand{"eeprom-read", "FROM [TO]", N_("Speicherzellen FROM bis TO auslesen"), 1, 2,
               &RunEepromRead},
    CliCommand{"eeprom-write", "ADDRESS VALUE",
               N_("den Wert VALUE in die Speicherzelle ADDRESS schreiben (mit Rückfrage)"), 2, 2,
               &RunEepromWrite},
    CliCommand{"hex", "FILE [--bin OUT]",
               N_("eine Firmware-Datei prüfen: Bereiche und Blockzahl zeigen (oder das Abbild in "
                  "OUT schreiben)"),
               1, 3, &RunHex, &HexFiles},
    CliCommand{"flash", "FILE",
               N_("neue Firmware aus der Intel-HEX-Datei FILE flashen (mit Rückfrage)"), 1, 1,
               &RunFlash, &FileOperand},
    CliCommand{"provision",
               "[--firmware HEX] [--firmware-version VERSION] [--settings FILE] [--calibrate] "
               "[--tester ABC] [--date YYYY-MM-DD] [--ports all|ID,ID] [--expect N] [--jobs N] "
               "[--log FILE] [--station NAME] [--operator NAME]",
               N_("jeden angeschlossenen Adapter parallel einrichten: Firmware, Einstellungen, "
                  "Kalibrierung; mit Stationsprotokoll"),
               0, 40, &RunProvision, &ProvisionFiles},
};

}  // namespace

// The span views an array with static storage, so it stays valid for the whole run of the program.
std::span<const CliCommand> CliCommands() { return kCommands; }

// Takes only the first argument as the file, so send FILE gives {FILE}; with no arguments it
// returns an empty list rather than failing.
std::vector<std::string> FileOperand(const CommandArgs& args) {
    return args.empty() ? std::vector<std::string>{} : std::vector<std::string>{args[0]};
}

// Exact, case-sensitive comparison against each name in table order; an unknown or abbreviated
// name yields nullptr, which the caller has to check before use.
const CliCommand* FindCommand(std::string_view name) {
    for (const CliCommand& command : kCommands) {
        if (name == command.name) return &command;
    }
    return nullptr;
}

}  // namespace zaz::cli
