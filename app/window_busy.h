#pragma once
// While a device operation runs, the program's windows stay alive but take
// no input: they repaint (the operation's waits call pump()), show a busy
// cursor, and drop every mouse, key, wheel and close event aimed at them, so
// nothing typed or clicked meanwhile runs inside the operation or after it.
// Dialogs that the operation opens are windows of their own and take input
// as usual. A timer or click that would start an operation while another
// runs is refused.
//
// One exception: during a monitoring tick, a click on one of the stop
// controls (the monitoring toggle, the output test) is let through and its
// handler runs as soon as the tick has ended.
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class QWidget;

namespace zaz {

class BusyWindows final : public QObject {
    Q_OBJECT
public:
    enum class Kind { Operation, Tick };

    explicit BusyWindows(QObject* parent = nullptr);
    ~BusyWindows() override;

    // The windows whose input is dropped while busy.
    void addWindow(QWidget* window);
    // Controls whose clicks count during a tick (run through runStopper).
    void setTickStoppers(std::vector<QWidget*> controls);

    bool busy() const { return depth_ > 0; }

    // Runs `operation` as the one operation of the moment; refused (not
    // run, not queued) when another one runs. Nothing escapes it.
    void run(Kind kind, const char* name, const std::function<void()>& operation);
    // A stop control's click: `now` runs at once when idle; during a tick
    // `afterTick` runs once the tick has ended; during any other operation
    // the click is dropped.
    void runStopper(const char* name, const std::function<void()>& afterTick,
                    const std::function<void()>& now);

    // Lets the windows repaint and the timers run; input to the windows is
    // dropped while busy. Rate-limited by `nowUs` to one pass per slice.
    void pumpAt(std::int64_t nowUs);
    // One pass now, whatever the time since the last.
    void pumpNow();

    // How often the windows repaint during an operation, at the least.
    static constexpr std::int64_t kPaintSliceUs = 50'000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class BusyScope;
    void enter(Kind kind);
    void leave();
    bool aimedAtWindows(QObject* watched) const;
    bool isTickStopper(QObject* watched) const;
    void restoreFocus();

    std::vector<QPointer<QWidget>> windows_;
    std::vector<QPointer<QWidget>> tickStoppers_;
    std::vector<std::function<void()>> afterTick_;
    // Each window with the control that had its focus when the work began.
    std::vector<std::pair<QPointer<QWidget>, QPointer<QWidget>>> focus_;
    int depth_ = 0;
    Kind kind_ = Kind::Operation;
    bool pumping_ = false;
    bool pumpedYet_ = false;
    std::int64_t lastPumpUs_ = 0;
};

// Marks the windows busy for its lifetime; restores cursor and focus after.
class BusyScope {
public:
    BusyScope(BusyWindows& busy, BusyWindows::Kind kind) : busy_(busy) { busy_.enter(kind); }
    ~BusyScope() { busy_.leave(); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    BusyWindows& busy_;
};

}  // namespace zaz
