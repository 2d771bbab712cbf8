#pragma once
// SIGTERM, SIGINT and SIGHUP end the window as a close request does, at the
// first moment no device operation runs: the handler only notes the signal;
// a timer looks at the note, answers an open question No and cancels an
// open dialog, and closes the main window once it is idle, so preferences,
// link and bench are ended as at a normal close. Windows has no SIGHUP.
#include <QObject>
#include <QPointer>
#include <functional>

class QTimer;

namespace zaz {

class TForm1;

// True once a signal has been noted while a CloseOnSignals watches: a long
// operation that can stop early without harm asks it between its steps.
bool StopSignalNoted();

class CloseOnSignals final : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; the destructor restores the previous ones.
    explicit CloseOnSignals(TForm1& window);
    ~CloseOnSignals() override;
    CloseOnSignals(const CloseOnSignals&) = delete;
    CloseOnSignals& operator=(const CloseOnSignals&) = delete;

    // The first signal noted, 0 when none.
    int signal() const;
    // A check that gives a signal noted after its own first call (for a
    // wait that runs after the close which the first signal asked for).
    std::function<int()> newSignalCheck() const;

private:
    void look();

    QPointer<TForm1> window_;
    QTimer* timer_ = nullptr;
    bool closing_ = false;
};

}  // namespace zaz
