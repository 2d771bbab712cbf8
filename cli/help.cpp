#include "cli/help.h"

#include <iomanip>
#include <string>

#include "cli/commands.h"
#include "core/text/translate.h"

namespace zaz::cli {

namespace {

struct HelpRow {
    const char* left;
    const char* text;  // German, looked up at print time
};

constexpr HelpRow kOptionRows[] = {
    {"--simulate", N_("der eingebaute simulierte Prüfplatz statt echter Adapter")},
    {"--simulate=BENCH", N_("der simulierte Prüfplatz aus der Prüfplatzdatei BENCH")},
    {"--realtime", N_("der simulierte Prüfplatz läuft in Echtzeit statt so schnell er kann")},
    {"--port PORT-ID", N_("der Adapter mit dieser port-ID (sonst der erste gefundene)")},
    {"--trace FILE", N_("jeden Aufruf der Adapterbibliothek in die Datei FILE schreiben")},
    {"--lang LANG", N_("Sprache der Texte: de (Vorgabe) oder en")},
    {"--yes", N_("Sicherheitsfragen mit Ja beantworten")},
    {"--stay", N_("das Gerät am Ende im Servicemodus lassen (kein Trennen)")},
    {"--json", N_("das Ergebnis als JSON auf der Standardausgabe, das Protokoll auf der "
                  "Standardfehlerausgabe")},
    {"--help", N_("diese Hilfe")},
    {"--version", N_("die Version")},
};

constexpr HelpRow kEnvironmentRows[] = {
    {"ZAZODUR_LANG", N_("Sprache der Texte, wenn --lang fehlt")},
};

constexpr HelpRow kExitRows[] = {
    {"0", N_("Erfolg")},
    {"1", N_("das Gerät hat nicht geantwortet oder einen Fehler gemeldet")},
    {"2", N_("falscher Aufruf")},
    {"3", N_("eine Datei konnte nicht gelesen oder geschrieben werden oder ist ungültig")},
    {"4", N_("kein nutzbarer Adapter, oder die Verbindung konnte nicht geöffnet werden")},
};

constexpr int kOptionWidth = 20;
constexpr int kExitWidth = 4;

void PrintRow(std::ostream& out, const std::string& left, const char* text, int width) {
    // A left column that leaves less than two blanks before the text gets a
    // line of its own, so that the text never runs into it (and man page
    // tools, which split at two blanks, see where it begins).
    if (static_cast<int>(left.size()) >= width - 1)
        out << "  " << left << "\n  " << std::string(width, ' ');
    else
        out << "  " << std::left << std::setw(width) << left;
    out << Tr(text) << '\n';
}

}  // namespace

void PrintHelp(std::ostream& out) {
    out << Tr("Aufruf:") << ' ' << kUsageLine << "\n\n"
        << Tr("Liest, prüft, speichert und sendet die Einstellungen des Tasters, kalibriert "
              "ihn, zeigt seinen Zustand und aktualisiert seine Firmware über einen "
              "FTDI-USB-Adapter.")
        << "\n\n"
        << Tr("Optionen:") << '\n';
    for (const HelpRow& row : kOptionRows) PrintRow(out, row.left, row.text, kOptionWidth);
    out << '\n' << Tr("Befehle:") << '\n';
    for (const CliCommand& command : CliCommands()) {
        std::string left = command.name;
        if (*command.argsUsage) left += std::string(" ") + command.argsUsage;
        PrintRow(out, left, command.summary, kOptionWidth);
    }
    PrintRow(out, "help [COMMAND]", N_("diese Hilfe, oder die Hilfe zum Befehl COMMAND"),
             kOptionWidth);
    out << '\n' << Tr("Optionen dürfen auch nach dem Befehl stehen; -- beendet die Optionen.")
        << '\n';
    out << '\n' << Tr("Umgebung:") << '\n';
    for (const HelpRow& row : kEnvironmentRows) PrintRow(out, row.left, row.text, kOptionWidth);
    out << '\n' << Tr("Exit-Status:") << '\n';
    for (const HelpRow& row : kExitRows) PrintRow(out, row.left, row.text, kExitWidth);
}

void PrintCommandHelp(std::ostream& out, const CliCommand& command) {
    out << Tr("Aufruf:") << " zazodur-cli " << Tr("[OPTIONEN]") << ' ' << command.name;
    if (*command.argsUsage) out << ' ' << command.argsUsage;
    out << "\n\n" << Tr(command.summary) << "\n\n" << Tr("Mehr mit: zazodur-cli --help") << '\n';
}

void PrintVersion(std::ostream& out) { out << "zazodur-cli " << ZAZODUR_VERSION_TEXT << '\n'; }

}  // namespace zaz::cli
