#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>

class QWidget;

namespace pellio {

// A font of `pixel_size` pixels in the interface family.
QFont ui_font(int pixel_size, bool bold = false);

// The families emoji are drawn with, the colour emoji font first.
QStringList emoji_font_families();

// Gives a label its text colour (no style sheet: painted through its palette).
void set_text_color(QWidget* widget, const QColor& colour);

}  // namespace pellio
