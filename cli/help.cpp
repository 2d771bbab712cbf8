/*
 * Writes the texts of --help, `help COMMAND` and --version. PrintHelp lays out the global options,
 * one row per entry of the CliCommands table, the environment variable and the exit statuses as
 * two-column rows. PrintCommandHelp prints a single command's usage line and translated summary,
 * and appends provision's own option list, whose texts carry this build's limits and the user's
 * default log.
 */
#include "cli/help.h"

#include <string>
#include <string_view>
#include <utility>

#include "backends/backend_select.h"
#include "cli/commands.h"
#include "cli/provision_plan.h"
#include "cli/provision_record.h"
#include "core/link/link.h"
#include "core/text/help_rows.h"

namespace zaz::cli {

namespace {

// The global options in the order --help lists them. N_ marks a text for translation but leaves it
// unchanged in the table.
constexpr HelpRow kOptionRows[] = {
    kSimulateHelpRow,
    kSimulateFileHelpRow,
    {"--realtime", N_("der simulierte Prüfplatz läuft in Echtzeit statt so schnell er kann")},
    {"--port PORT-ID", N_("der Adapter mit dieser port-ID (sonst der erste gefundene)")},
    kTraceHelpRow,
    kLanguageHelpRow,
    {"--yes", N_("Sicherheitsfragen mit Ja beantworten")},
    {"--stay", N_("das Gerät am Ende im Servicemodus lassen (kein Trennen)")},
    {"--json", N_("das Ergebnis als JSON auf der Standardausgabe, das Protokoll auf der "
                  "Standardfehlerausgabe")},
    kHelpHelpRow,
    kVersionHelpRow,
};

// Mirrors the ExitCode values of exit_codes.h, plus the 128+N status of a run stopped by a signal.
// A new ExitCode needs a row here as well as a name in the JSON report's outcome mapping.
constexpr HelpRow kExitRows[] = {
    {"0", N_("Erfolg")},
    {"1", N_("das Gerät hat nicht geantwortet oder einen Fehler gemeldet")},
    {"2", N_("falscher Aufruf")},
    {"3", N_("eine Datei konnte nicht gelesen oder geschrieben werden oder ist ungültig")},
    {"4", N_("kein nutzbarer Adapter, oder die Verbindung konnte nicht geöffnet werden")},
    {"128+N", N_("an einer sicheren Stelle beendet durch das Signal N (130: Ctrl-C)")},
};

// Width of the left column for options and commands. The exit table's left column holds only short
// statuses such as 128+N, so it is narrower.
constexpr std::size_t kOptionWidth = 20;
constexpr std::size_t kExitWidth = 8;
// A command's option list fits a terminal of 80 columns.
constexpr std::size_t kLineWidth = 79;

// provision's options, with the limits of this build and this user's
// default log; then what the global options do for it.
void PrintProvisionOptions(std::ostream& out) {
    // The rows hold std::string, not N_ literals, because three texts take values through Tr's
    // format arguments (kSearchMaxAdapters, kMaxProvisionJobs and DefaultStationLog()). The texts
    // are therefore translated and formatted when this runs.
    const std::pair<const char*, std::string> rows[] = {
        {"--firmware HEX",
         Tr("dieses Firmware-Abbild flashen (einmal gelesen und geprüft, wie von flash)")},
        {"--firmware-version VERSION",
         Tr("die Version, wie das Gerät sie meldet (V4.3): ein Gerät mit dieser Version wird "
            "nicht aktualisiert, ein aktualisiertes muss sie melden")},
        {"--settings FILE",
         Tr("diese Einstellungen übertragen, durch Rücklesen prüfen und wie verify vergleichen")},
        {"--calibrate", Tr("kalibrieren, wie calibrate")},
        {"--tester ABC", Tr("mit --calibrate: das Prüferzeichen, bis zu drei Zeichen")},
        {"--date YYYY-MM-DD", Tr("mit --calibrate: das Kalibrierdatum (Vorgabe: heute)")},
        {"--ports all|ID,ID",
         Tr("welche Adapter: die mit diesen port-IDs, oder alle gefundenen (Vorgabe; bis zu %d)",
            kSearchMaxAdapters)},
        {"--expect N",
         Tr("nur weiter, wenn genau N nutzbare Adapter gefunden werden (sonst Exit-Status 4)")},
        {"--jobs N",
         Tr("höchstens N Adapter zugleich, von 1 bis %d (Vorgabe: alle)", kMaxProvisionJobs)},
        {"--log FILE",
         Tr("das Stationsprotokoll, an das jeder Lauf anhängt (Vorgabe: %s)", DefaultStationLog())},
        {"--station NAME",
         Tr("der Name der Station in jedem Eintrag (Vorgabe: der Name dieses Rechners)")},
        {"--operator NAME",
         Tr("wer an der Station arbeitet, in jedem Eintrag (Vorgabe: der Anmeldename)")},
        {"--trace FILE", Tr("eine Datei je Adapter: FILE mit .PORTID vor der Endung")},
    };
    out << Tr("Optionen:") << '\n';
    // HelpRowLines, unlike the HelpRowText of PrintHelp, is also given kLineWidth, so these longer
    // texts are fitted to the 80-column limit noted above.
    for (const auto& [left, text] : rows) out << HelpRowLines(left, text, kOptionWidth, kLineWidth);
    // Rules that no single row states: at least one work option is needed, and the global --port
    // does not apply because each adapter runs separately.
    out << '\n'
        << Tr("Nötig ist mindestens eine von --firmware, --settings und --calibrate.") << '\n'
        << Tr("--port gilt hier nicht: jeder Adapter läuft für sich.") << "\n\n";
}

}  // namespace

void PrintHelp(std::ostream& out) {
    // The usage line is kUsageLine as it stands. Only the words around it are translated.
    out << Tr("Aufruf:") << ' ' << kUsageLine << "\n\n"
        << Tr("Liest, prüft, speichert und sendet die Einstellungen des Tasters, kalibriert "
              "ihn, zeigt seinen Zustand und aktualisiert seine Firmware über einen "
              "FTDI-USB-Adapter.")
        << "\n\n"
        << Tr("Optionen:") << '\n';
    for (const HelpRow& row : kOptionRows) out << HelpRowText(row.left, row.text, kOptionWidth);
    out << '\n' << Tr("Befehle:") << '\n';
    // One row per table entry, in table order. The left column is the name plus its argument
    // usage, e.g. "send FILE", or just the name.
    for (const CliCommand& command : CliCommands()) {
        std::string left = command.name;
        // An empty argsUsage string is how the table marks a command without arguments, so no
        // trailing space is added.
        if (*command.argsUsage) left += std::string(" ") + command.argsUsage;
        out << HelpRowText(left, command.summary, kOptionWidth);
    }
    // help is not an entry of the command table, so its row is written by hand after the others.
    out << HelpRowText("help [COMMAND]", N_("diese Hilfe, oder die Hilfe zum Befehl COMMAND"),
                       kOptionWidth);
    out << '\n'
        << Tr("Optionen dürfen auch nach dem Befehl stehen; -- beendet die Optionen.") << '\n';
    out << '\n' << Tr("Umgebung:") << '\n';
    // The single environment row comes from kLanguageVariableHelpRow, which is shared rather than
    // defined in this file.
    out << HelpRowText(kLanguageVariableHelpRow.left, kLanguageVariableHelpRow.text, kOptionWidth);
    out << '\n' << Tr("Exit-Status:") << '\n';
    for (const HelpRow& row : kExitRows) out << HelpRowText(row.left, row.text, kExitWidth);
}

// Prints the command's usage and summary. Only provision gets an option list, and every command's
// help ends by pointing to the general help for the global options.
void PrintCommandHelp(std::ostream& out, const CliCommand& command) {
    out << Tr("Aufruf:") << " zazodur-cli " << Tr("[OPTIONEN]") << ' ' << command.name;
    if (*command.argsUsage) out << ' ' << command.argsUsage;
    out << "\n\n" << Tr(command.summary) << "\n\n";
    // The match is on the name, so renaming provision in the table would drop its option list from
    // this help.
    if (std::string_view(command.name) == "provision") PrintProvisionOptions(out);
    out << Tr("Mehr mit: zazodur-cli --help") << '\n';
}

// ZAZODUR_VERSION_TEXT is a macro supplied to the build, not defined in these files.
void PrintVersion(std::ostream& out) { out << "zazodur-cli " << ZAZODUR_VERSION_TEXT << '\n'; }

}  // namespace zaz::cli
