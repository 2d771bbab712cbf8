// Start of the window program: options, language, adapter library, the two
// windows, the message loop.
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "app/form1.h"
#include "app/form2.h"
#include "app/prompts.h"
#include "app/translate_widgets.h"
#include "app/window_clock.h"
#include "app/window_help.h"
#include "app/window_style.h"
#include "backends/backend_select.h"
#include "core/clock.h"
#include "core/platform/process_start.h"
#include "core/text/translate.h"

namespace {

constexpr char kApplicationTitle[] = "ZI-Zazodur";

// Exit statuses.
constexpr int kExitStartFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitBadBenchFile = 3;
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
    if (std::strncmp(argv[index], "--lang=", 7) == 0) return 1;
    if (std::strcmp(argv[index], "--lang") == 0) return index + 1 < argc ? 2 : 0;
    return 0;
}

// Qt has taken its own options out of argv already.
bool ParseOptions(int argc, char** argv, zaz::BackendOptions& options, std::string& error) {
    for (int i = 1; i < argc;) {
        if (int used = LanguageOptionLength(argc, argv, i)) {
            i += used;
            continue;
        }
        if (std::strcmp(argv[i], kQuitWhenShown) == 0) {
            ++i;
            continue;
        }
        if (std::strcmp(argv[i], "--lang") == 0) {
            error = zaz::Tr("Der Option %s fehlt ihr Wert.", "--lang");
            return false;
        }
        const int used = zaz::ParseBackendOption(argc, argv, i, options, error);
        if (!error.empty()) return false;
        if (used == 0) {
            error = zaz::Tr("Unbekannte Option: %s", argv[i]);
            return false;
        }
        i += used;
    }
    return true;
}

void ShowStartError(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    QMessageBox::critical(nullptr, QString::fromLatin1(kApplicationTitle), text);
}

// Builds both windows and runs the loop. Form1 comes first: the EEPROM
// window works on its link and log.
int RunWindows(AppServices services, bool quitWhenShown) {
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TForm2> form2;
    try {
        form1 = std::make_unique<TForm1>(services);
        form2 = std::make_unique<TForm2>(*form1);
        form2->hide();
        form1->setForm2(form2.get());
        form1->FormCreate();
        TranslateWidgetTree(form2.get());  // the EEPROM window speaks the same language
        form1->show();
        if (quitWhenShown) {
            // The loop runs once: the window has been shown and laid out.
            QTimer::singleShot(0, form1.get(), [window = form1.get()] {
                QApplication::exit(window->isVisible() ? 0 : kExitStartFailed);
            });
        }
    } catch (const std::exception& e) {
        ShowStartError(QString::fromLocal8Bit(e.what()));
        return kExitStartFailed;
    } catch (...) {
        ShowStartError(QStringLiteral("unknown error"));
        return kExitStartFailed;
    }
    const int status = QApplication::exec();
    form1->setForm2(nullptr);
    form2.reset();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    zaz::PrepareProcessStart();  // before anything opens a file
    const std::string programDir = zaz::ProgramDirectory(argv[0]);
    const std::string language = zaz::LanguageFromArguments(argc, argv);
    // Before QApplication, so that help and version work without a display.
    if (AsksFor(argc, argv, "--help", "-h") || AsksFor(argc, argv, "--version", "-V")) {
        zaz::UseLanguage(programDir, language);
        const bool help = AsksFor(argc, argv, "--help", "-h");
        std::fputs((help ? WindowHelpText() : WindowVersionText()).c_str(), stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : kExitStartFailed;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
    UseWindowStyle();

    // After QApplication, whose setlocale would undo the language's locale.
    zaz::UseLanguage(programDir, language);
    if (const std::string note = zaz::LanguageNote(programDir, language); !note.empty()) {
        std::fprintf(stderr, "%s\n", note.c_str());
    }
    zaz::BackendOptions options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) {
        // A script that starts the window wrongly gets the reason and a
        // status, not a box that waits for a click.
        std::fprintf(stderr, "%s\n%s\n", error.c_str(),
                     zaz::Tr("Mehr mit: zazodur --help").c_str());
        return kExitUsage;
    }
    // Qt's own texts (Yes and No, the file dialogs, the edit menus) in the same language.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QString::fromStdString(zaz::CurrentLanguage())),
                     QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtTexts);
    }

    // The simulated line runs in real time in the window; waits repaint it.
    zaz::SystemClock systemClock;
    WindowClock clock(systemClock);
    zaz::Backend backend = zaz::MakeBackend(options, clock);
    if (!backend.api) {
        ShowStartError(QString::fromStdString(backend.error));
        return backend.badFile ? kExitBadBenchFile : kExitNoBackend;
    }
    QtPrompts prompts;
    int status =
        RunWindows(AppServices{*backend.api, clock, prompts}, AsksForQuitWhenShown(argc, argv));
    // The window is gone: what is left to say goes to standard error.
    std::string warning;
    if (!zaz::FinishBackend(backend, warning, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        if (status == 0) status = kExitBadBenchFile;
    }
    if (!warning.empty()) std::fprintf(stderr, "%s\n", warning.c_str());
    return status;
}
