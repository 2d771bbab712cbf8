/*
 * Draws a slider in three passes, so that a coloured band sits between the groove and the handle.
 * setSelection stores the two ends and schedules a repaint. paintEvent accepts the ends in either
 * order and clamps them to the slider's range before placing the band.
 */
#include "app/widgets/level_bar.h"

#include <QStyleOptionSlider>
#include <QStylePainter>
#include <algorithm>

namespace zaz {

namespace {
const QColor kSelectionColour(0, 120, 215);
constexpr int kSelectionHeight = 6;
}  // namespace

LevelBar::LevelBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setRange(14500, 16500);
    setValue(14500);
    // A tick every 2 over 2000 steps would paint a solid bar: kept, not drawn.
    setTickInterval(2);
    setTickPosition(QSlider::NoTicks);
    // No focus keeps the keyboard from moving a bar meant only for display.
    setFocusPolicy(Qt::NoFocus);
}

void LevelBar::setSelection(int start, int end) {
    selStart_ = start;
    selEnd_ = end;
    update();
}

// Groove, then the selected band over it, then the handle on top.
void LevelBar::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionSlider opt;
    initStyleOption(&opt);

    // Groove first; the tick marks are requested but none are drawn, since the tick position is
    // NoTicks.
    opt.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderTickmarks;
    painter.drawComplexControl(QStyle::CC_Slider, opt);

    // min and max accept reversed ends, and the clamp keeps both in range: setSelection(17000,
    // 15000) gives lo 15000 and hi 16500.
    const int lo = std::clamp(std::min(selStart_, selEnd_), minimum(), maximum());
    const int hi = std::clamp(std::max(selStart_, selEnd_), minimum(), maximum());
    if (hi > lo) {
        const QRect groove =
            style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
        const QRect handle =
            style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
        // The handle's centre travels over the groove width minus the handle width, so positions
        // are offset by half a handle. A 200-pixel groove with a 20-pixel handle gives span 180;
        // value 15500 maps to 90, drawn at groove.x + 10 + 90.
        const int span = groove.width() - handle.width();
        const int x0 = groove.x() + handle.width() / 2 +
                       QStyle::sliderPositionFromValue(minimum(), maximum(), lo, span);
        const int x1 = groove.x() + handle.width() / 2 +
                       QStyle::sliderPositionFromValue(minimum(), maximum(), hi, span);
        const int y = groove.center().y() - kSelectionHeight / 2;
        // A width of at least 1 keeps a very narrow selection visible.
        painter.fillRect(QRect(x0, y, std::max(1, x1 - x0), kSelectionHeight), kSelectionColour);
    }

    // Handle last, so it stays on top of the band.
    opt.subControls = QStyle::SC_SliderHandle;
    painter.drawComplexControl(QStyle::CC_Slider, opt);
}

}  // namespace zaz
