#pragma once
// The log console as the core's Log: each line goes to the end of the
// window's multi-line edit, which then scrolls to it. It also tells apart
// what the user typed into the console from what the program wrote there.
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <string>

#include "core/log.h"

class QPlainTextEdit;

namespace zaz {

class MemoLog final : public Log {
public:
    explicit MemoLog(QPlainTextEdit* memo);
    ~MemoLog() override;

    void addLine(const std::string& line) override;
    void clear() override;

    // The text typed (or pasted) into the console since the program last
    // wrote to it or cleared it: the span that covers every such edit.
    QString typedText() const;
    // Runs an edit of the program's own that is not a log line.
    void programEdit(const std::function<void()>& edit);

private:
    void noteUserEdit(int position, int removed, int added);

    // Guarded: the edit belongs to the window and may go first at shutdown.
    QPointer<QPlainTextEdit> memo_;
    QMetaObject::Connection changes_;
    bool writing_ = false;
    int typedFrom_ = -1;  // -1: nothing typed
    int typedTo_ = -1;
};

}  // namespace zaz
