#pragma once
// Shows a window in the chosen language: passes the captions, titles, labels
// and tool tips of a widget tree through the translation lookup, once at start.
class QWidget;

namespace zaz {

struct FileDialogSpec;

// Translates the window title and, for every widget below `root`, its tool
// tip and its caption (group titles, labels, buttons, check boxes, radio
// items, edit placeholders). Edit contents and list items are data and stay.
void TranslateWidgetTree(QWidget* root);

// Translates each "Text (*.ext)|*.ext" pair of a filter as one text.
void TranslateFileDialogSpec(FileDialogSpec& spec);

}  // namespace zaz
