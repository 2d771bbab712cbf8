#pragma once
// A spin control without a text of its own: two arrow buttons that move a
// position within a range. The read-only field beside it shows what the
// window's handler writes there. With an associated edit (the EEPROM window),
// the position follows valid numbers typed into the edit and the arrows write
// the new position back into it; when editing ends the edit shows the
// position again.
#include <QString>
#include <QWidget>
#include <optional>

class QLineEdit;
class QToolButton;

namespace zaz {

class UpDown : public QWidget {
    Q_OBJECT
public:
    enum class Button { Up, Down };

    explicit UpDown(QWidget* parent = nullptr);

    int position() const { return position_; }
    // Clamped to the range; emits no signal.
    void setPosition(int position);
    void setRange(int minimum, int maximum);
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    void setAssociate(QLineEdit* edit);
    // The text typed into the associated edit since the position was last
    // set (by an arrow or setPosition); nothing when none was typed since.
    // The end of editing shows the position but keeps this text, so a
    // handler can refuse a number that the range clamped.
    const std::optional<QString>& typedText() const { return typed_; }

    // As if the user pressed an arrow: moves one step (within the range),
    // updates the associated edit and emits clicked().
    void stepUp();
    void stepDown();

signals:
    // After the user changed the position with an arrow.
    void clicked(UpDown::Button button);

protected:
    // Arrow keys in the associated edit step as the arrows do.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void step(int delta, Button button);
    void followAssociate(const QString& text);
    void showPosition();

    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
    QLineEdit* associate_ = nullptr;
    int minimum_ = 0;
    int maximum_ = 100;
    int position_ = 0;
    std::optional<QString> typed_;
};

}  // namespace zaz
