/*
 * Makes fonts sized in pixels and recolours a widget's text through a modified copy of its
 * palette.
 */
#include "pellio/ui/style/text_style.h"

#include <QPalette>
#include <QWidget>

namespace pellio {

QFont ui_font(int pixel_size, bool bold)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixel_size);
    font.setBold(bold);
    return font;
}

void set_text_color(QWidget* widget, const QColor& colour)
{
    QPalette pal = widget->palette();
    // QLabel draws with WindowText and push buttons with ButtonText, so all three change.
    pal.setColor(QPalette::WindowText, colour);
    pal.setColor(QPalette::Text, colour);
    pal.setColor(QPalette::ButtonText, colour);
    widget->setPalette(pal);
}

}  // namespace pellio
