#pragma once
// The window's pictures, drawn by hand so the program ships no image files:
// the indicators of the status group and the small glyphs of the buttons.
#include <QIcon>
#include <QPixmap>

namespace zaz {

enum class StatusPicture { LedRed, LedGreen, LedBlue, LedOff, Input1, Input2, Button, Bulb };
inline constexpr int kStatusPictureCount = 8;

enum class Glyph {
    Calibrate,
    Search,
    Connect,
    Disconnect,
    Version,
    Update,
    Load,
    Save,
    Read,
    Poll,
    Send,
    Test
};

inline constexpr int kStatusPictureSize = 32;
inline constexpr int kGlyphSize = 16;

// Painted on first use and shared afterwards; needs the application object.
QPixmap DrawStatusPicture(StatusPicture picture);
QIcon DrawGlyph(Glyph glyph);

}  // namespace zaz
