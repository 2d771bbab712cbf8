// Start of the window program: options, language, adapter library; then the
// windows and the end of the run (window_run.h).
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/prompts.h"
#include "app/window_clock.h"
#include "app/window_help.h"
#include "app/window_run.h"
#include "app/window_style.h"
#include "backends/backend_select.h"
#include "core/clock.h"
#include "core/platform/process_start.h"
#include "core/text/translate.h"

namespace zaz {

namespace {

constexpr char kApplicationTitle[] = "ZI-Zazodur";

// Exit statuses (window_run.h has those of the run).
constexpr int kExitStartFailed = kWindowExitStartFailed;
constexpr int kExitUsage = 2;
constexpr int kExitBadBenchFile = kWindowExitBadFile;
constexpr int kExitNoBackend = 4;

constexpr char kQuitWhenShown[] = "--quit-when-shown";

bool AsksForQuitWhenShown(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], kQuitWhenShown) == 0) return true;
    return false;
}

bool AsksFor(int argc, char** argv, const char* option, const char* shortOption) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], option) == 0 || std::strcmp(argv[i], shortOption) == 0)
            return true;
    return false;
}

// Consumed by LanguageFromArguments; here only skipped. Returns how many
// arguments belong to a language option at `index`.
int LanguageOptionLength(int argc, char** argv, int index) {
    if (std::strncmp(argv[index], "--lang=", 7) == 0) return argv[index][7] != '\0' ? 1 : 0;
    if (std::strcmp(argv[index], "--lang") == 0) return index + 1 < argc ? 2 : 0;
    return 0;
}

// Qt has taken its own options out of argv already.
bool ParseOptions(int argc, char** argv, BackendOptions& options, std::string& error) {
    for (int i = 1; i < argc;) {
        if (int used = LanguageOptionLength(argc, argv, i)) {
            i += used;
            continue;
        }
        if (std::strcmp(argv[i], kQuitWhenShown) == 0) {
            ++i;
            continue;
        }
        if (std::strcmp(argv[i], "--lang") == 0 || std::strcmp(argv[i], "--lang=") == 0) {
            error = Tr("Der Option %s fehlt ihr Wert.", argv[i]);
            return false;
        }
        const int used = ParseBackendOption(argc, argv, i, options, error);
        if (!error.empty()) return false;
        if (used == 0) {
            error = Tr("Unbekannte Option: %s", argv[i]);
            return false;
        }
        i += used;
    }
    return true;
}

// The program from its start to its exit status.
int RunWindowProgram(int argc, char** argv) {
    MakeFileWritesFailSafe();  // before anything opens a file
    const std::string programDir = ProgramDirectory(argv[0]);
    const std::string language = LanguageFromArguments(argc, argv);
    // Before QApplication, so that help and version work without a display.
    if (AsksFor(argc, argv, "--help", "-h") || AsksFor(argc, argv, "--version", "-V")) {
        UseLanguage(programDir, language);
        const bool help = AsksFor(argc, argv, "--help", "-h");
        std::fputs((help ? WindowHelpText() : WindowVersionText()).c_str(), stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : kExitStartFailed;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
    UseWindowStyle();

    // After QApplication, whose setlocale would undo the language's locale.
    UseLanguage(programDir, language);
    if (const std::string note = LanguageNote(programDir, language); !note.empty()) {
        std::fprintf(stderr, "%s\n", note.c_str());
    }
    BackendOptions options;
    options.sayWhileWaiting = [](const std::string& line) {
        std::fprintf(stderr, "%s\n", line.c_str());
    };
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) {
        // A script that starts the window wrongly gets the reason and a
        // status, not a box that waits for a click.
        std::fprintf(stderr, "%s\n%s\n", error.c_str(), Tr("Mehr mit: zazodur --help").c_str());
        return kExitUsage;
    }
    // Qt's own texts (Yes and No, the file dialogs, the edit menus) in the same language.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QString::fromStdString(CurrentLanguage())), QStringLiteral("qtbase"),
                     QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtTexts);
    }

    // The simulated line runs in real time in the window; waits repaint it.
    SystemClock systemClock;
    WindowClock clock(systemClock);
    Backend backend = MakeBackend(options, clock);
    if (!backend.api) {
        ShowStartError(QString::fromStdString(backend.error));
        return backend.badFile ? kExitBadBenchFile : kExitNoBackend;
    }
    QtPrompts prompts;
    return RunWindows(backend, clock, prompts, AsksForQuitWhenShown(argc, argv));
}

}  // namespace
}  // namespace zaz

int main(int argc, char** argv) { return zaz::RunWindowProgram(argc, argv); }
