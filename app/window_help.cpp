/*
 * Builds the window program's --help text from the shared help rows plus one row of its own for
 * --quit-when-shown, and its --version line. Headings, the description and the exit-status table
 * each pass through Tr.
 */
#include "app/window_help.h"

#include "backends/backend_select.h"
#include "core/text/help_rows.h"

namespace zaz {

namespace {

// Printed in this order under the options heading. Only the --quit-when-shown row is local; its
// text is marked with N_ for translation like the shared rows.
constexpr HelpRow kOptionRows[] = {
    kSimulateHelpRow,
    kSimulateFileHelpRow,
    kTraceHelpRow,
    kLanguageHelpRow,
    {"--quit-when-shown", N_("enden, sobald das Fenster gezeigt ist (prüft eine Installation)")},
    kHelpHelpRow,
    kVersionHelpRow,
};

// Left-column width handed to HelpRowText for every row, options and environment alike.
constexpr std::size_t kLeftWidth = 20;

void AppendRow(std::string& text, const HelpRow& row) {
    text += HelpRowText(row.left, row.text, kLeftWidth);
}

}  // namespace

std::string WindowHelpText() {
    std::string text = Tr("Aufruf:") +
                       " zazodur [--simulate[=BENCH]] [--trace FILE] [--lang LANG] "
                       "[--quit-when-shown]\n\n" +
                       Tr("Das Fenster zum Auslesen, Einstellen, Kalibrieren und "
                          "Aktualisieren des Geräts über seinen USB-Adapter.") +
                       "\n\n" + Tr("Optionen:") + '\n';
    for (const HelpRow& row : kOptionRows) AppendRow(text, row);
    text += '\n' + Tr("Umgebung:") + '\n';
    AppendRow(text, kLanguageVariableHelpRow);
    // The numbers listed must match the statuses the program returns; 1 and 3 are
    // kWindowExitStartFailed and kWindowExitBadFile.
    text += '\n' + Tr("Exit-Status:") + '\n' +
            Tr("  0   das Fenster wurde geschlossen\n"
               "  1   das Fenster konnte nicht gezeigt werden\n"
               "  2   falscher Aufruf\n"
               "  3   die Prüfplatzdatei ist ungültig oder konnte nicht geschrieben werden\n"
               "  4   keine Adapterbibliothek verfügbar\n");
    return text;
}

std::string WindowVersionText() { return std::string("zazodur ") + ZAZODUR_VERSION_TEXT + '\n'; }

}  // namespace zaz
