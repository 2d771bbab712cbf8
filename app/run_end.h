#pragma once
// The end of the window program's run, done when the main window closes and
// before it is destroyed, so that a failure is still said in a message box:
// the simulated bench's memory goes back into its file and the trace is
// completed. While the run goes on, a trace that cannot be written is said
// in the log console when it fails.
#include <functional>
#include <string>

class QWidget;

namespace zaz {

class Prompts;
struct Backend;
class Log;

class RunEnd {
public:
    explicit RunEnd(Backend& backend);

    // A trace line that cannot be written is said in `log` at once.
    void watchTrace(Log& log);
    // Asked while the write-back waits for the bench's lock; a signal
    // number other than 0 ends the wait.
    void setStopSignal(std::function<int()> check);

    // The write-back and the trace's end, once per run (later calls do
    // nothing). A failure is shown in a message box over `window` and
    // written to standard error; false then.
    bool finish(QWidget* window, Prompts& prompts);
    bool failed() const { return failed_; }
    // The signal that ended the wait for the bench's lock, 0 when none.
    int stoppedBy() const { return stoppedBy_; }

private:
    Backend& backend_;
    bool finished_ = false;
    bool failed_ = false;
    int stoppedBy_ = 0;
};

}  // namespace zaz
