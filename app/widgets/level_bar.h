#pragma once
// A display-only horizontal track bar that can also show a selected range
// (from the switch-on to the switch-off level), painted by hand because the
// Qt slider has no selection.
#include <QSlider>

namespace zaz {

class LevelBar : public QSlider {
    Q_OBJECT
public:
    explicit LevelBar(QWidget* parent = nullptr);

    void setSelection(int start, int end);
    int selectionStart() const { return selStart_; }
    int selectionEnd() const { return selEnd_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int selStart_ = 0;
    int selEnd_ = 0;
};

}  // namespace zaz
