#include "app/window_style.h"

#include <qdrawutil.h>

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLibraryInfo>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QVersionNumber>
#include <algorithm>
#include <array>
#include <cstdint>

namespace zaz {

namespace {

// Fusion's group-box frame picture, in the resource of Qt Widgets.
constexpr char kFusionFramePicture[] =
    ":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png";

// The picture, as Fusion's PNG decodes: 98 x 38 pixels, non-premultiplied
// ARGB. Its top row and left column are clear; then three rings (a grey
// line, a faint inner shadow, the faint fill) with rounded corners. Fusion
// stretches it with 6-pixel margins.
constexpr int kFrameWidth = 98;
constexpr int kFrameHeight = 38;
constexpr int kFrameMargin = 6;
constexpr std::uint32_t kClear = 0x00ffffff;
constexpr std::array<std::uint32_t, 3> kRing = {0x32757575, 0x07000000, 0x03000000};

// The corners, 4 x 4 pixels from the corner pixel inwards (row by row); 0
// keeps the ring's colour. The bottom corners are the top ones turned by
// half a turn: bottom right as top left, bottom left as top right.
using Corner = std::array<std::array<std::uint32_t, 4>, 4>;
constexpr Corner kTopLeft = {{{0x0d272727, 0x345d5d5d, 0x346c6c6c, 0},
                              {0x39626262, 0x1f5a5a5a, 0x0a000000, 0x08000000},
                              {0x346c6c6c, 0x09000000, 0, 0},
                              {0, 0x08000000, 0, 0}}};
constexpr Corner kTopRight = {{{0x0c151515, 0x37666666, 0x346c6c6c, 0},
                               {0x355b5b5b, 0x1e5e5e5e, 0x0a000000, 0x08000000},
                               {0x346c6c6c, 0x09000000, 0, 0},
                               {0, 0x08000000, 0, 0}}};

// Sets the corner's pixels; (x0, y0) is the corner pixel, (dx, dy) the way inwards.
void PaintCorner(QImage& image, const Corner& corner, int x0, int y0, int dx, int dy) {
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            if (corner[row][col] != 0)
                image.setPixel(x0 + dx * col, y0 + dy * row, corner[row][col]);
        }
    }
}

}  // namespace

QImage MakeFusionFrameImage() {
    QImage image(kFrameWidth, kFrameHeight, QImage::Format_ARGB32);
    const int right = kFrameWidth - 1;
    const int bottom = kFrameHeight - 1;
    for (int y = 0; y < kFrameHeight; ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < kFrameWidth; ++x) {
            if (x == 0 || y == 0) {
                line[x] = kClear;
                continue;
            }
            // 0 on the outer line, 1 just inside it, 2 for the rest.
            const int depth = std::min({x, y, right + 1 - x, bottom + 1 - y}) - 1;
            line[x] = kRing[static_cast<std::size_t>(std::min(depth, 2))];
        }
    }
    PaintCorner(image, kTopLeft, 1, 1, 1, 1);
    PaintCorner(image, kTopRight, right, 1, -1, 1);
    PaintCorner(image, kTopLeft, right, bottom, -1, -1);
    PaintCorner(image, kTopRight, 1, bottom, 1, -1);
    return image;
}

namespace {

const QPixmap& FramePixmap() {
    static const QPixmap pixmap = QPixmap::fromImage(MakeFusionFrameImage());
    return pixmap;
}

// The picture stretched over `frame` with 6-pixel margins, as Fusion has
// it drawn: corners unscaled, the sides stretched along, the middle
// stretched both ways. The middle, uniform and bordered by its own colour,
// is filled instead: the same pixels, without scaling the picture over most
// of the box. Where the middle would be empty, Qt's drawing handles the
// overlapping margins.
void DrawFrame(QPainter& painter, const QRect& frame) {
    constexpr int m = kFrameMargin;
    const QPixmap& pixmap = FramePixmap();
    const int innerWidth = frame.width() - 2 * m;
    const int innerHeight = frame.height() - 2 * m;
    if (innerWidth <= 0 || innerHeight <= 0) {
        qDrawBorderPixmap(&painter, frame, QMargins(m, m, m, m), pixmap);
        return;
    }
    const qreal xs[4] = {qreal(frame.left()), qreal(frame.left() + m), qreal(frame.right() + 1 - m),
                         qreal(frame.right() + 1)};
    const qreal ys[4] = {qreal(frame.top()), qreal(frame.top() + m), qreal(frame.bottom() + 1 - m),
                         qreal(frame.bottom() + 1)};
    const qreal sourceXs[3] = {0, m, kFrameWidth - m};
    const qreal sourceYs[3] = {0, m, kFrameHeight - m};
    const qreal sourceWidths[3] = {m, kFrameWidth - 2 * m, m};
    const qreal sourceHeights[3] = {m, kFrameHeight - 2 * m, m};
    // Qt's drawing of such pictures turns antialiasing off for it.
    const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPainter::PixmapFragment parts[8];
    int count = 0;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            if (row == 1 && col == 1) continue;
            parts[count++] = QPainter::PixmapFragment::create(
                QPointF(0.5 * (xs[col + 1] + xs[col]), 0.5 * (ys[row + 1] + ys[row])),
                QRectF(sourceXs[col], sourceYs[row], sourceWidths[col], sourceHeights[row]),
                (xs[col + 1] - xs[col]) / sourceWidths[col],
                (ys[row + 1] - ys[row]) / sourceHeights[row]);
        }
    }
    painter.drawPixmapFragments(parts, count, pixmap);
    painter.fillRect(QRect(frame.left() + m, frame.top() + m, innerWidth, innerHeight),
                     QColor::fromRgba(kRing[2]));
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
}

// Space above the frame that Fusion leaves, as its own drawing does: the
// title's height (or the check box's) plus 3 pixels; 3 pixels alone for a
// box with neither.
constexpr int kGroupBoxTopMargin = 3;

class FusionFrameStyle : public QProxyStyle {
public:
    explicit FusionFrameStyle(QStyle* fusion) : QProxyStyle(fusion) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element != PE_FrameGroupBox) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        int top = kGroupBoxTopMargin;
        const auto* box = qobject_cast<const QGroupBox*>(widget);
        if (!box || box->isCheckable() || !box->title().isEmpty()) {
            top += std::max(baseStyle()->pixelMetric(PM_ExclusiveIndicatorHeight),
                            option->fontMetrics.height());
        }
        DrawFrame(*painter, option->rect.adjusted(0, top, 0, 0));
    }
};

// The frame's drawing was compared with Fusion's under the Qt series this
// program was built with; another series may draw it differently.
bool SameQtSeries() {
    const QVersionNumber running = QLibraryInfo::version();
    return running.majorVersion() == QT_VERSION_MAJOR && running.minorVersion() == QT_VERSION_MINOR;
}

}  // namespace

QStyle* MakeFusionFrameStyle() {
    return new FusionFrameStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

void UseWindowStyle() {
    // Honours -style and QT_STYLE_OVERRIDE: only Fusion is changed.
    const QString chosen = QApplication::style()->name();
    if (chosen.compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0) return;
    if (!SameQtSeries() || !QFile::exists(QLatin1String(kFusionFramePicture))) return;
    QApplication::setStyle(MakeFusionFrameStyle());
}

}  // namespace zaz
