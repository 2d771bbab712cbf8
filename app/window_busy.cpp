#include "app/window_busy.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "app/guarded.h"

namespace zaz {

namespace {

// Everything a person does to a window with mouse, keyboard or touch.
bool IsUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::NativeGesture:
        case QEvent::Gesture:
            return true;
        default:
            return false;
    }
}

bool IsMouseButton(QEvent::Type type) {
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick;
}

bool CanTakeFocus(const QWidget* w) {
    return w && w->isEnabled() && w->isVisibleTo(w->window()) && w->focusPolicy() != Qt::NoFocus;
}

}  // namespace

BusyWindows::BusyWindows(QObject* parent) : QObject(parent) {}

BusyWindows::~BusyWindows() {
    if (depth_ > 0) {
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
    }
}

void BusyWindows::addWindow(QWidget* window) { windows_.emplace_back(window); }

void BusyWindows::setTickStoppers(std::vector<QWidget*> controls) {
    tickStoppers_.assign(controls.begin(), controls.end());
}

void BusyWindows::run(Kind kind, const char* name, const std::function<void()>& operation) {
    if (depth_ > 0) return;
    {
        BusyScope scope(*this, kind);
        RunGuarded(name, operation);
    }
    // Stop clicks made during a tick, now that it has ended.
    std::vector<std::function<void()>> later;
    later.swap(afterTick_);
    for (const auto& stop : later) run(Kind::Operation, name, stop);
}

void BusyWindows::runStopper(const char* name, const std::function<void()>& afterTick,
                             const std::function<void()>& now) {
    if (depth_ == 0) {
        run(Kind::Operation, name, now);
    } else if (kind_ == Kind::Tick) {
        afterTick_.push_back(afterTick);
    }
}

void BusyWindows::enter(Kind kind) {
    if (depth_++ > 0) return;
    kind_ = kind;
    pumpedYet_ = false;
    focus_.clear();
    for (const QPointer<QWidget>& window : windows_) {
        if (window) focus_.emplace_back(window, window->focusWidget());
    }
    qApp->installEventFilter(this);
    QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
}

void BusyWindows::leave() {
    if (--depth_ > 0) return;
    QApplication::restoreOverrideCursor();
    qApp->removeEventFilter(this);
    restoreFocus();
}

// Disabling a control moves keyboard focus on to the next one, which may
// start device work of its own (Space on it would). Focus goes back to where
// the user left it, or, if that control cannot take it now, off the control
// the operation moved it to.
void BusyWindows::restoreFocus() {
    for (const auto& [window, before] : focus_) {
        if (!window) continue;
        QWidget* now = window->focusWidget();
        if (CanTakeFocus(before)) {
            if (now != before) before->setFocus(Qt::OtherFocusReason);
        } else if (now && now != before && now->hasFocus()) {
            now->clearFocus();
        }
    }
    focus_.clear();
}

void BusyWindows::pumpAt(std::int64_t nowUs) {
    if (depth_ == 0 || pumping_) return;
    if (pumpedYet_ && nowUs - lastPumpUs_ < kPaintSliceUs) return;
    pumpedYet_ = true;
    lastPumpUs_ = nowUs;
    pumpNow();
}

void BusyWindows::pumpNow() {
    if (pumping_) return;
    pumping_ = true;
    // All events: paint, timers, posted events. Input aimed at the windows
    // reaches the filter below and is dropped, not kept for later.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    pumping_ = false;
}

bool BusyWindows::aimedAtWindows(QObject* watched) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    const QWidget* top = widget->window();
    return std::any_of(windows_.begin(), windows_.end(),
                       [top](const QPointer<QWidget>& w) { return w == top; });
}

bool BusyWindows::isTickStopper(QObject* watched) const {
    return std::any_of(tickStoppers_.begin(), tickStoppers_.end(),
                       [watched](const QPointer<QWidget>& w) { return w == watched; });
}

bool BusyWindows::eventFilter(QObject* watched, QEvent* event) {
    if (depth_ == 0) return false;
    const QEvent::Type type = event->type();
    if (type == QEvent::Close) {
        if (!aimedAtWindows(watched)) return false;
        event->ignore();
        return true;
    }
    if (!IsUserInput(type) || !aimedAtWindows(watched)) return false;
    if (kind_ == Kind::Tick && IsMouseButton(type) && isTickStopper(watched)) return false;
    return true;
}

}  // namespace zaz
