#include "app/window_signals.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <memory>

#include "app/form1.h"

namespace zaz {

namespace {

// Lock-free, so the handler may write them.
std::atomic<int> gFirst{0};
std::atomic<int> gCount{0};
static_assert(std::atomic<int>::is_always_lock_free);
// Whether handlers are installed: the note of an earlier watch counts no more.
std::atomic<bool> gWatching{false};

extern "C" void NoteSignal(int signal) {
    int none = 0;
    gFirst.compare_exchange_strong(none, signal);
    ++gCount;
}

constexpr int kLookEveryMs = 50;

#ifdef _WIN32
constexpr int kSignals[] = {SIGINT, SIGTERM};
using Saved = void (*)(int);
Saved gSaved[2] = {};

void Install() {
    for (int i = 0; i < 2; ++i) gSaved[i] = std::signal(kSignals[i], NoteSignal);
}
void Restore() {
    for (int i = 0; i < 2; ++i) std::signal(kSignals[i], gSaved[i] ? gSaved[i] : SIG_DFL);
}
#else
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction gSaved[3] = {};

void Install() {
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    // Library calls and waits go on; the timer looks at the note.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &gSaved[i]);
}
void Restore() {
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &gSaved[i], nullptr);
}
#endif

}  // namespace

CloseOnSignals::CloseOnSignals(TForm1& window) : window_(&window), timer_(new QTimer(this)) {
    gFirst = 0;
    gCount = 0;
    Install();
    gWatching = true;
    connect(timer_, &QTimer::timeout, this, [this] { look(); });
    timer_->start(kLookEveryMs);
}

CloseOnSignals::~CloseOnSignals() {
    gWatching = false;
    Restore();
}

bool StopSignalNoted() { return gWatching && gFirst != 0; }

int CloseOnSignals::signal() const { return gFirst; }

std::function<int()> CloseOnSignals::newSignalCheck() const {
    // Counted from the check's first call, the start of the wait.
    auto seen = std::make_shared<int>(-1);
    return [seen] {
        if (*seen < 0) *seen = gCount;
        return gCount > *seen ? gFirst.load() : 0;
    };
}

void CloseOnSignals::look() {
    if (gFirst == 0 || closing_ || !window_) return;
    // An open question counts as No, an open dialog as cancelled; the
    // handler that opened it goes on from there.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        } else {
            modal->close();
        }
        return;
    }
    if (window_->busy().busy()) return;
    closing_ = true;
    timer_->stop();
    window_->close();
}

}  // namespace zaz
