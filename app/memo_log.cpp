#include "app/memo_log.h"

#include <QPlainTextEdit>
#include <QString>

MemoLog::MemoLog(QPlainTextEdit* memo) : memo_(memo) {}

void MemoLog::addLine(const std::string& line) {
    if (!memo_) return;
    memo_->appendPlainText(QString::fromStdString(line));
    // The newest line is the one the user needs to see.
    memo_->moveCursor(QTextCursor::End);
    memo_->ensureCursorVisible();
}

void MemoLog::clear() {
    if (memo_) memo_->clear();
}
