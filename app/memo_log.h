#pragma once
// The log console as the core's Log: each line goes to the end of the
// window's multi-line edit, which then scrolls to it.
#include <QPointer>
#include <string>

#include "core/log.h"

class QPlainTextEdit;

class MemoLog final : public zaz::Log {
public:
    explicit MemoLog(QPlainTextEdit* memo);

    void addLine(const std::string& line) override;
    void clear() override;

private:
    // Guarded: the edit belongs to the window and may go first at shutdown.
    QPointer<QPlainTextEdit> memo_;
};
