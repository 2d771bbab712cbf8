#include "app/window_help.h"

#include <string_view>

#include "core/text/translate.h"

namespace {

struct HelpRow {
    const char* left;
    const char* text;  // German, looked up at print time
};

// The option texts are the command line's where the options are the same.
constexpr HelpRow kOptionRows[] = {
    {"--simulate", N_("der eingebaute simulierte Prüfplatz statt echter Adapter")},
    {"--simulate=BENCH", N_("der simulierte Prüfplatz aus der Prüfplatzdatei BENCH")},
    {"--trace FILE", N_("jeden Aufruf der Adapterbibliothek in die Datei FILE schreiben")},
    {"--lang LANG", N_("Sprache der Texte: de (Vorgabe) oder en")},
    {"--quit-when-shown", N_("enden, sobald das Fenster gezeigt ist (prüft eine Installation)")},
    {"--help", N_("diese Hilfe")},
    {"--version", N_("die Version")},
};

constexpr HelpRow kEnvironmentRows[] = {
    {"ZAZODUR_LANG", N_("Sprache der Texte, wenn --lang fehlt")},
};

constexpr std::size_t kLeftWidth = 20;

void AppendRow(std::string& text, const HelpRow& row) {
    const std::string_view left = row.left;
    text += "  ";
    text += left;
    // A left column that leaves less than two blanks gets a line of its own.
    if (left.size() + 1 >= kLeftWidth)
        text += "\n  " + std::string(kLeftWidth, ' ');
    else
        text += std::string(kLeftWidth - left.size(), ' ');
    text += zaz::Tr(row.text) + '\n';
}

}  // namespace

std::string WindowHelpText() {
    std::string text = zaz::Tr("Aufruf:") +
                       " zazodur [--simulate[=BENCH]] [--trace FILE] [--lang LANG] "
                       "[--quit-when-shown]\n\n" +
                       zaz::Tr(
                           "Das Fenster zum Auslesen, Einstellen, Kalibrieren und "
                           "Aktualisieren des Geräts über seinen USB-Adapter.") +
                       "\n\n" + zaz::Tr("Optionen:") + '\n';
    for (const HelpRow& row : kOptionRows) AppendRow(text, row);
    text += '\n' + zaz::Tr("Umgebung:") + '\n';
    for (const HelpRow& row : kEnvironmentRows) AppendRow(text, row);
    text += '\n' + zaz::Tr("Exit-Status:") + '\n' +
            zaz::Tr(
                "  0   das Fenster wurde geschlossen\n"
                "  1   das Fenster konnte nicht gezeigt werden\n"
                "  2   falscher Aufruf\n"
                "  3   die Prüfplatzdatei ist ungültig oder konnte nicht geschrieben werden\n"
                "  4   keine Adapterbibliothek verfügbar\n");
    return text;
}

std::string WindowVersionText() { return std::string("zazodur ") + ZAZODUR_VERSION_TEXT + '\n'; }
