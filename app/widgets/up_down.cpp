#include "app/widgets/up_down.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QResizeEvent>
#include <QToolButton>
#include <algorithm>

namespace zaz {

UpDown::UpDown(QWidget* parent) : QWidget(parent) {
    up_ = new QToolButton(this);
    down_ = new QToolButton(this);
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    // Holding an arrow keeps stepping, as a spin control does.
    for (QToolButton* b : {up_, down_}) {
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
    }
    connect(up_, &QToolButton::clicked, this, &UpDown::stepUp);
    connect(down_, &QToolButton::clicked, this, &UpDown::stepDown);
    resize(17, 22);
}

void UpDown::setPosition(int position) {
    position_ = std::clamp(position, minimum_, maximum_);
    typed_.reset();
    showPosition();
}

void UpDown::showPosition() {
    if (associate_) associate_->setText(QString::number(position_));
}

void UpDown::setRange(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = std::max(minimum, maximum);
    setPosition(position_);
}

void UpDown::setAssociate(QLineEdit* edit) {
    if (associate_) {
        associate_->removeEventFilter(this);
        disconnect(associate_, nullptr, this, nullptr);
    }
    associate_ = edit;
    if (!edit) return;
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::textEdited, this, &UpDown::followAssociate);
    // When editing ends the field shows the position again, so a number out
    // of range, a non-number or an empty field never stays on display.
    connect(edit, &QLineEdit::editingFinished, this, [this] { showPosition(); });
    connect(edit, &QObject::destroyed, this, [this] { associate_ = nullptr; });
    setPosition(position_);
}

void UpDown::stepUp() { step(+1, Button::Up); }
void UpDown::stepDown() { step(-1, Button::Down); }

// A click at the end of the range still reports, as the native control does;
// the handlers only read the position.
void UpDown::step(int delta, Button button) {
    setPosition(position_ + delta);
    emit clicked(button);
}

// Typing moves the position without rewriting the text being typed.
void UpDown::followAssociate(const QString& text) {
    typed_ = text;
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (ok) position_ = std::clamp(value, minimum_, maximum_);
}

bool UpDown::eventFilter(QObject* watched, QEvent* event) {
    if (watched == associate_ && event->type() == QEvent::KeyPress && isEnabled()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            key == Qt::Key_Up ? stepUp() : stepDown();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void UpDown::resizeEvent(QResizeEvent* event) {
    const int w = event->size().width();
    const int h = event->size().height();
    up_->setGeometry(0, 0, w, h / 2);
    down_->setGeometry(0, h / 2, w, h - h / 2);
}

}  // namespace zaz
