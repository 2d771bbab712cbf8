#pragma once
// The window's style: the one Qt chose for the desktop. Under Fusion, the
// group-box frame comes from a picture made once in code instead of
// Fusion's PNG: decoding that PNG at the first paint makes Qt load all its
// image-format plugins, and the window shows no other image file.
class QImage;
class QStyle;

namespace zaz {

// Puts the style on the application; call once, after QApplication exists
// and before any window is built.
void UseWindowStyle();

// Fusion with the frame picture made in code; the caller owns it.
QStyle* MakeFusionFrameStyle();

// The frame picture as made in code, before it becomes a pixmap.
QImage MakeFusionFrameImage();

}  // namespace zaz
