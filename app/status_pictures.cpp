/*
 * Paints the status indicators and button glyphs with QPainter shapes onto transparent square
 * pixmaps, 32 and 16 pixels wide. The helpers draw in those fixed coordinate spaces.
 * DrawStatusPicture paints each StatusPicture on first request into a heap cache indexed by the
 * enum value. The cache is freed through qAddPostRoutine when the application object goes.
 * DrawGlyph paints afresh on every call and wraps the pixmap in an icon.
 */
#include "app/status_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QCoreApplication>
#include <QRadialGradient>
#include <algorithm>
#include <array>

namespace zaz {

namespace {

// Shared by the input arrow and the Read glyph, so both greens match.
const QColor kArrowGreen(0, 150, 0);

QPixmap Blank(int size) {
    QPixmap pixmap(size, size);
    // A new QPixmap's contents are undefined; without the transparent fill, stray pixels would
    // show around the shapes.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A round lamp with a highlight, lit in `colour` or dark.
void PaintLed(QPainter& p, const QColor& colour, bool lit) {
    // A 24-pixel disc centred in the 32-pixel picture; the 4-pixel margin leaves room for the
    // 2-pixel pen.
    const QRectF body(4, 4, 24, 24);
    if (lit) {
        // The gradient centre (12,12) lies up and left of the disc centre (16,16), so the
        // brightest spot reads as a highlight.
        QRadialGradient glow(QPointF(12, 12), 16);
        glow.setColorAt(0, colour.lighter(180));
        glow.setColorAt(1, colour);
        p.setBrush(glow);
    } else {
        p.setBrush(QColor(235, 235, 235));
    }
    // An unlit lamp ignores `colour` and uses fixed greys for both fill and outline.
    p.setPen(QPen(lit ? colour.darker(150) : QColor(110, 110, 110), 2));
    p.drawEllipse(body);
}

// The digits and letters of the pictures are drawn as strokes, not as text:
// a font of its own size for a few pictures would load a font engine at start.

// A bold "1" or "2" in the right half of a status picture.
void PaintDigit(QPainter& p, int digit) {
    // Flat caps and miter joins keep the digit's ends square, unlike the round-capped arrow beside
    // it.
    p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    if (digit == 1) {
        // x stays between 19.5 and 29.5, so the digit keeps clear of the arrow, which ends at x
        // 16.
        p.drawPolyline(QPolygonF({QPointF(19.5, 9), QPointF(24.5, 5), QPointF(24.5, 26)}));
        p.drawLine(QPointF(19.5, 26), QPointF(29.5, 26));
        return;
    }
    QPainterPath two;
    two.moveTo(19, 10.5);
    two.cubicTo(19, 3.5, 30, 3.5, 30, 10.5);
    two.cubicTo(30, 15, 25, 18, 19.5, 24.5);
    two.lineTo(30.5, 24.5);
    p.drawPath(two);
}

// A digit with a green arrow pointing at it: a signal arrives at that input.
void PaintInput(QPainter& p, int digit) {
    p.setPen(QPen(kArrowGreen, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(3, 16), QPointF(15, 16));
    p.drawPolyline(QPolygonF({QPointF(10, 10), QPointF(16, 16), QPointF(10, 22)}));
    PaintDigit(p, digit);
}

// A push button seen from the side, pressed down into its housing.
void PaintPressedButton(QPainter& p) {
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(QColor(150, 150, 150));
    // The housing spans y 20 to 28 and the red cap spans 13 to 21, so the cap overlaps the housing
    // by one pixel and looks pushed in; the downward arrow above marks the press.
    p.drawRect(QRectF(3, 20, 26, 8));
    p.setBrush(QColor(220, 40, 40));
    p.drawRoundedRect(QRectF(8, 13, 16, 8), 2, 2);
    p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 2), QPointF(16, 10));
    p.drawPolyline(QPolygonF({QPointF(12, 7), QPointF(16, 11), QPointF(20, 7)}));
}

// A light bulb with rays: the output is switched on.
void PaintBulb(QPainter& p) {
    QRadialGradient glow(QPointF(14, 11), 11);
    glow.setColorAt(0, QColor(255, 255, 200));
    glow.setColorAt(1, QColor(255, 210, 0));
    p.setBrush(glow);
    p.setPen(QPen(QColor(160, 120, 0), 1.5));
    p.drawEllipse(QRectF(8, 4, 16, 16));
    p.setBrush(QColor(140, 140, 140));
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(QRectF(12, 20, 8, 7));
    p.setPen(QPen(QColor(230, 170, 0), 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 0.5), QPointF(16, 2.5));
    p.drawLine(QPointF(3, 12), QPointF(6, 12));
    p.drawLine(QPointF(26, 12), QPointF(29, 12));
    p.drawLine(QPointF(6, 3), QPointF(8, 5));
    p.drawLine(QPointF(26, 3), QPointF(24, 5));
}

// An arrow of `colour` with its head at `to`.
void PaintArrow(QPainter& p, const QColor& colour, QPointF from, QPointF to) {
    p.setPen(QPen(colour, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(from, to);
    // d is the unit direction; max(1.0, length) avoids dividing by zero when from equals to. For
    // (8,1) to (8,14), length 13 gives d (0,1) and n (-1,0), so the head points are (4,9.5),
    // (8,14) and (12,9.5).
    const QPointF d = (to - from) / std::max(1.0, QLineF(from, to).length());
    // n is d turned a quarter turn, giving the sideways spread of the head.
    const QPointF n(-d.y(), d.x());
    p.drawPolyline(QPolygonF({to - 4.5 * d + 4 * n, to, to - 4.5 * d - 4 * n}));
}

void PaintCheck(QPainter& p, const QColor& colour) {
    p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(2, 8), QPointF(6, 13), QPointF(14, 3)}));
}

void PaintCross(QPainter& p, const QColor& colour) {
    p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3, 3), QPointF(13, 13));
    p.drawLine(QPointF(13, 3), QPointF(3, 13));
}

void PaintMagnifier(QPainter& p) {
    p.setPen(QPen(QColor(40, 40, 40), 2));
    p.setBrush(QColor(200, 230, 255));
    p.drawEllipse(QRectF(2, 2, 9, 9));
    p.setPen(QPen(QColor(40, 40, 40), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 10), QPointF(14, 14));
}

enum class Letter { K, I };

// A white bold letter on a coloured disc.
void PaintLetter(QPainter& p, const QColor& colour, Letter letter) {
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(1, 1, 14, 14));
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    if (letter == Letter::K) {
        p.drawLine(QPointF(5.5, 3.5), QPointF(5.5, 12.5));
        p.drawLine(QPointF(11, 3.5), QPointF(6, 8.5));
        p.drawLine(QPointF(7.5, 7.5), QPointF(11.5, 12.5));
    } else {
        p.drawLine(QPointF(8, 6.5), QPointF(8, 12.5));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // The dot of the i is a small filled circle; the pen is cleared first so it has no
        // outline.
        p.drawEllipse(QPointF(8, 4.2), 1.3, 1.3);
    }
}

void PaintFolder(QPainter& p) {
    p.setPen(QPen(QColor(140, 100, 0), 1));
    p.setBrush(QColor(250, 210, 90));
    p.drawPolygon(QPolygonF({QPointF(1, 3), QPointF(6, 3), QPointF(7.5, 5), QPointF(15, 5),
                             QPointF(15, 14), QPointF(1, 14)}));
}

void PaintDisk(QPainter& p) {
    p.setPen(QPen(QColor(20, 40, 90), 1));
    p.setBrush(QColor(50, 90, 170));
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4, 2, 8, 5));
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(4, 10, 8, 4.5));
}

void PaintLightning(QPainter& p) {
    p.setPen(QPen(QColor(150, 100, 0), 1));
    p.setBrush(QColor(255, 200, 0));
    p.drawPolygon(QPolygonF({QPointF(9, 0.5), QPointF(3, 9), QPointF(7.5, 9), QPointF(6, 15.5),
                             QPointF(13, 6), QPointF(8.5, 6), QPointF(10.5, 0.5)}));
}

void PaintCycle(QPainter& p) {
    p.setPen(QPen(QColor(0, 110, 190), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree. The arc starts at 30° and spans 290°, leaving a gap on
    // the right; the head drawn next sits near the start, around (12.8,5.3) on the 5.5 radius.
    p.drawArc(QRectF(2.5, 2.5, 11, 11), 30 * 16, 290 * 16);
    p.setPen(QPen(QColor(0, 110, 190), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(9.5, 1), QPointF(13, 4), QPointF(9.5, 6.5)}));
}

void PaintGlyph(QPainter& p, Glyph glyph) {
    switch (glyph) {
        case Glyph::Calibrate:
            PaintLetter(p, QColor(200, 0, 0), Letter::K);
            break;
        case Glyph::Search:
            PaintMagnifier(p);
            break;
        case Glyph::Connect:
            PaintCheck(p, QColor(0, 150, 0));
            break;
        case Glyph::Disconnect:
            PaintCross(p, QColor(210, 0, 0));
            break;
        case Glyph::Version:
            PaintLetter(p, QColor(0, 90, 180), Letter::I);
            break;
        case Glyph::Update:
            // Update, Read and Send reuse one arrow: Update points down, Read points left in
            // green, and Send points right in red.
            PaintArrow(p, QColor(0, 60, 220), QPointF(8, 1), QPointF(8, 14));
            break;
        case Glyph::Load:
            PaintFolder(p);
            break;
        case Glyph::Save:
            PaintDisk(p);
            break;
        case Glyph::Read:
            PaintArrow(p, kArrowGreen, QPointF(14, 8), QPointF(2, 8));
            break;
        case Glyph::Poll:
            PaintCycle(p);
            break;
        case Glyph::Send:
            PaintArrow(p, QColor(210, 0, 0), QPointF(2, 8), QPointF(14, 8));
            break;
        case Glyph::Test:
            PaintLightning(p);
            break;
    }
}

QPixmap PaintStatusPicture(StatusPicture picture) {
    QPixmap pixmap = Blank(kStatusPictureSize);
    QPainter p(&pixmap);
    // Antialiasing smooths the half-pixel coordinates such as 19.5 that the strokes use.
    p.setRenderHint(QPainter::Antialiasing);
    switch (picture) {
        case StatusPicture::LedRed:
            PaintLed(p, QColor(230, 0, 0), true);
            break;
        case StatusPicture::LedGreen:
            PaintLed(p, QColor(0, 190, 0), true);
            break;
        case StatusPicture::LedBlue:
            PaintLed(p, QColor(0, 70, 255), true);
            break;
        case StatusPicture::LedOff:
            PaintLed(p, Qt::gray, false);
            break;
        case StatusPicture::Input1:
            PaintInput(p, 1);
            break;
        case StatusPicture::Input2:
            PaintInput(p, 2);
            break;
        case StatusPicture::Button:
            PaintPressedButton(p);
            break;
        case StatusPicture::Bulb:
            PaintBulb(p);
            break;
    }
    return pixmap;
}

// Each picture is painted once per application and shared by every image
// that shows it (the off picture by three); the pixmaps go with the
// application, before the graphics system they belong to.
struct PictureCache {
    // Slots are indexed by the enum's value, so kStatusPictureCount must match the enum's eight
    // entries.
    std::array<QPixmap, kStatusPictureCount> pictures;
    // The empty braces value-initialise every flag to false, so nothing counts as painted at
    // first.
    std::array<bool, kStatusPictureCount> painted{};
};

// Returns a reference to the static pointer, so DropCache can reset it and a later
// DrawStatusPicture builds a new cache.
PictureCache*& Cache() {
    static PictureCache* cache = nullptr;
    return cache;
}

void DropCache() {
    delete Cache();
    // Resetting to null makes a call after the post routine allocate again instead of reading
    // deleted memory.
    Cache() = nullptr;
}

}  // namespace

QPixmap DrawStatusPicture(StatusPicture picture) {
    PictureCache*& cache = Cache();
    if (!cache) {
        cache = new PictureCache;
        // qAddPostRoutine runs DropCache when the QCoreApplication is destroyed, so the pixmaps go
        // before the graphics system does.
        qAddPostRoutine(DropCache);
    }
    const auto index = static_cast<std::size_t>(picture);
    if (!cache->painted[index]) {
        cache->pictures[index] = PaintStatusPicture(picture);
        cache->painted[index] = true;
    }
    return cache->pictures[index];
}

QIcon DrawGlyph(Glyph glyph) {
    QPixmap pixmap = Blank(kGlyphSize);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    PaintGlyph(p, glyph);
    // Ends painting before the pixmap is handed to QIcon, so the icon gets the finished picture.
    p.end();
    return QIcon(pixmap);
}

}  // namespace zaz
