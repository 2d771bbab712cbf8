#include "app/memo_log.h"

#include <QPlainTextEdit>
#include <QString>
#include <QTextDocument>
#include <algorithm>

namespace zaz {

MemoLog::MemoLog(QPlainTextEdit* memo) : memo_(memo) {
    changes_ = QObject::connect(memo->document(), &QTextDocument::contentsChange, memo,
                                [this](int position, int removed, int added) {
                                    if (!writing_) noteUserEdit(position, removed, added);
                                });
}

MemoLog::~MemoLog() { QObject::disconnect(changes_); }

void MemoLog::programEdit(const std::function<void()>& edit) {
    writing_ = true;
    edit();
    writing_ = false;
    typedFrom_ = typedTo_ = -1;
}

void MemoLog::addLine(const std::string& line) {
    if (!memo_) return;
    programEdit([this, &line] {
        memo_->appendPlainText(QString::fromStdString(line));
        // The newest line is the one the user needs to see.
        memo_->moveCursor(QTextCursor::End);
        memo_->ensureCursorVisible();
    });
}

void MemoLog::clear() {
    if (memo_) programEdit([this] { memo_->clear(); });
}

// Keeps one span over all the user's edits: the span moves with edits before
// it and grows over edits that touch or follow it.
void MemoLog::noteUserEdit(int position, int removed, int added) {
    const int end = position + added;
    if (typedFrom_ < 0) {
        typedFrom_ = position;
        typedTo_ = end;
        return;
    }
    const auto shifted = [&](int at) {
        if (at >= position + removed) return at + added - removed;
        return std::min(at, position);
    };
    typedFrom_ = std::min(shifted(typedFrom_), position);
    typedTo_ = std::max(shifted(typedTo_), end);
}

QString MemoLog::typedText() const {
    if (!memo_ || typedFrom_ < 0) return {};
    const QString text = memo_->toPlainText();
    const int from = std::clamp(typedFrom_, 0, static_cast<int>(text.size()));
    const int to = std::clamp(typedTo_, from, static_cast<int>(text.size()));
    return text.mid(from, to - from);
}

}  // namespace zaz
