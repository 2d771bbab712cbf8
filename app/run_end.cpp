/*
 * Ends a run around a Backend held by reference. watchTrace routes trace failures to a log,
 * setStopSignal hands a check to the bench-lock wait, and finish calls FinishBackend once, keeping
 * the failure and the stopping signal for the accessors.
 */
#include "app/run_end.h"

#include <QString>
#include <cstdio>
#include <utility>

#include "app/prompts.h"
#include "backends/backend_select.h"
#include "backends/trace/trace_ftdi.h"
#include "core/log.h"
#include "core/text/translate.h"

namespace zaz {

RunEnd::RunEnd(Backend& backend) : backend_(backend) {}

void RunEnd::watchTrace(Log& log) {
    if (!backend_.trace) return;
    // The file name is copied into the callback, but the log is captured by reference, so it must
    // outlive the callback until finish clears it.
    backend_.trace->setOnFailure([&log, file = backend_.traceFile](const std::string& reason) {
        log.addLine(Tr("Die Trace-Datei %s kann nicht geschrieben werden.", file) + " " + reason);
    });
}

void RunEnd::setStopSignal(std::function<int()> check) {
    backend_.benchLockWait.stopSignal = std::move(check);
}

bool RunEnd::finish(QWidget* window, Prompts& prompts) {
    // A repeated call returns the first outcome without finishing the backend again.
    if (finished_) return !failed_;
    finished_ = true;
    // The log console goes away with the window; the trace is ended here.
    if (backend_.trace) backend_.trace->setOnFailure({});
    std::string warning;
    std::string error;
    if (!FinishBackend(backend_, warning, error, &stoppedBy_)) {
        failed_ = true;
        std::fprintf(stderr, "%s\n", error.c_str());
        prompts.showError(window, QStringLiteral("ZI-Zazodur"), QString::fromStdString(error));
    }
    // A warning goes only to standard error, never to a message box, and does not change the
    // result.
    if (!warning.empty()) std::fprintf(stderr, "%s\n", warning.c_str());
    return !failed_;
}

}  // namespace zaz
