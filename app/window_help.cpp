#include "app/window_help.h"

#include "backends/backend_select.h"
#include "core/text/help_rows.h"

namespace {

using zaz::HelpRow;

constexpr HelpRow kOptionRows[] = {
    zaz::kSimulateHelpRow,
    zaz::kSimulateFileHelpRow,
    zaz::kTraceHelpRow,
    zaz::kLanguageHelpRow,
    {"--quit-when-shown", N_("enden, sobald das Fenster gezeigt ist (prüft eine Installation)")},
    zaz::kHelpHelpRow,
    zaz::kVersionHelpRow,
};

constexpr std::size_t kLeftWidth = 20;

void AppendRow(std::string& text, const HelpRow& row) {
    text += zaz::HelpRowText(row.left, row.text, kLeftWidth);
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
    AppendRow(text, zaz::kLanguageVariableHelpRow);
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
