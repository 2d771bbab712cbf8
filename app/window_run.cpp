#include "app/window_run.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <memory>

#include "app/form1.h"
#include "app/form2.h"
#include "app/run_end.h"
#include "app/translate_widgets.h"
#include "app/window_signals.h"
#include "backends/backend_select.h"

namespace zaz {

void ShowStartError(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    QMessageBox::critical(nullptr, QStringLiteral("ZI-Zazodur"), text);
}

// Form1 comes first: the EEPROM window works on its link and log.
int RunWindows(Backend& backend, Clock& clock, Prompts& prompts, bool quitWhenShown) {
    RunEnd runEnd(backend);
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TForm2> form2;
    std::unique_ptr<CloseOnSignals> signalClose;
    try {
        form1 = std::make_unique<TForm1>(AppServices{*backend.api, clock, prompts, &runEnd});
        form2 = std::make_unique<TForm2>(*form1);
        form2->hide();
        form1->setForm2(form2.get());
        form1->FormCreate();
        TranslateWidgetTree(form2.get());  // the EEPROM window speaks the same language
        runEnd.watchTrace(form1->log());
        signalClose = std::make_unique<CloseOnSignals>(*form1);
        form1->show();
        if (quitWhenShown) {
            // The loop runs once: the window has been shown and laid out.
            QTimer::singleShot(0, form1.get(), [window = form1.get()] {
                QApplication::exit(window->isVisible() ? 0 : kWindowExitStartFailed);
            });
        }
    } catch (const std::exception& e) {
        ShowStartError(QString::fromLocal8Bit(e.what()));
        return kWindowExitStartFailed;
    } catch (...) {
        ShowStartError(QStringLiteral("unknown error"));
        return kWindowExitStartFailed;
    }
    // A second signal ends a wait for the bench's lock at the close.
    runEnd.setStopSignal(signalClose->newSignalCheck());
    int status = QApplication::exec();
    // A loop ended without a close (--quit-when-shown) still writes back.
    runEnd.finish(form1.get(), prompts);
    const int signal = signalClose->signal();
    signalClose.reset();
    form1->setForm2(nullptr);
    form2.reset();
    if (runEnd.stoppedBy() != 0) return 128 + runEnd.stoppedBy();
    if (signal != 0) return 128 + signal;
    if (runEnd.failed() && status == 0) status = kWindowExitBadFile;
    return status;
}

}  // namespace zaz
