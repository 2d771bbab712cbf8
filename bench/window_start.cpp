// zazodur-window-start: the window program's start-up as main() runs it
// (language, simulated bench, both windows, translation, show), which prints
// "shown <microseconds since the epoch>" once the window has been shown and
// its show handler has run, and then quits. Built with
// ZAZODUR_EMPTY_WINDOW it shows an empty QWidget instead, the baseline.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>
#include <memory>

#ifndef ZAZODUR_EMPTY_WINDOW
#include "app/form1.h"
#include "app/form2.h"
#include "app/prompts.h"
#include "app/translate_widgets.h"
#include "backends/backend_select.h"
#include "core/clock.h"
#include "core/text/translate.h"
#endif

namespace {

// Runs once the event loop has delivered the show and its first events.
void ReportShownAndQuit() {
    QTimer::singleShot(0, [] {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        std::printf("shown %lld\n",
                    static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000);
        std::fflush(stdout);
        QApplication::quit();
    });
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZI-Zazodur"));
#ifdef ZAZODUR_EMPTY_WINDOW
    QWidget window;
    window.show();
    ReportShownAndQuit();
    return QApplication::exec();
#else
    zaz::UseLanguage(zaz::ProgramDirectory(argv[0]), zaz::LanguageFromArguments(argc, argv));
    zaz::SystemClock clock;
    zaz::BackendOptions options;
    options.simulate = true;
    zaz::Backend backend = zaz::MakeBackend(options, clock);
    if (!backend.api) return 4;
    QtPrompts prompts;
    auto form1 = std::make_unique<TForm1>(AppServices{*backend.api, clock, prompts});
    auto form2 = std::make_unique<TForm2>(*form1);
    form2->hide();
    form1->setForm2(form2.get());
    form1->FormCreate();
    TranslateWidgetTree(form2.get());
    form1->show();
    ReportShownAndQuit();
    const int status = QApplication::exec();
    form1->setForm2(nullptr);
    return status;
#endif
}
