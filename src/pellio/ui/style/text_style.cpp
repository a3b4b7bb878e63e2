#include "pellio/ui/style/text_style.h"

#include <QPalette>
#include <QWidget>

namespace pellio {

namespace {

// One pinned family keeps the look the same on every machine of a system: the fonts Debian's
// package depends on, and on Windows the system's own (Segoe UI covers Arabic as well).
#ifdef Q_OS_WIN
const auto UI_FAMILY = QStringLiteral("Segoe UI");
const auto EMOJI_FAMILY = QStringLiteral("Segoe UI Emoji");
#else
const auto UI_FAMILY = QStringLiteral("DejaVu Sans");
const auto EMOJI_FAMILY = QStringLiteral("Noto Color Emoji");
#endif

}  // namespace

QFont ui_font(int pixel_size, bool bold)
{
    QFont font(UI_FAMILY);
    font.setPixelSize(pixel_size);
    font.setBold(bold);
    return font;
}

QStringList emoji_font_families()
{
    return {EMOJI_FAMILY, UI_FAMILY};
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
