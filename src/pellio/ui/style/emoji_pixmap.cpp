/*
 * Looks the text up by content, size and ratio, and on a miss paints it centred on a transparent
 * pixmap measured from the font; entries are never evicted.
 */
#include "pellio/ui/style/emoji_pixmap.h"

#include "pellio/ui/style/text_style.h"

#include <QFontMetrics>
#include <QHash>
#include <QPainter>

namespace pellio {

QPixmap emoji_pixmap(const QString& text, int pixel_size, qreal device_pixel_ratio)
{
    static QHash<QString, QPixmap> cache;
    const QString key =
        text + u'|' + QString::number(pixel_size) + u'|' + QString::number(device_pixel_ratio);
    const auto it = cache.constFind(key);
    if (it != cache.constEnd()) {
        return *it;
    }
    QFont font = ui_font(pixel_size);
    font.setFamilies(emoji_font_families());
    const QFontMetrics fm(font);
    // At least 1 by 1, so empty text still gives a pixmap that can be painted on.
    const QSize logical(qMax(1, fm.horizontalAdvance(text)), qMax(1, fm.height()));
    QPixmap pm(logical * device_pixel_ratio);
    // Set before painting, so the painter works in logical units: 20x24 at ratio 1.5 fills 30x36
    // device pixels.
    pm.setDevicePixelRatio(device_pixel_ratio);
    pm.fill(Qt::transparent);
    {
        // Scoped so that painting ends before the pixmap is copied into the cache.
        QPainter p(&pm);
        p.setFont(font);
        p.drawText(QRect(QPoint(0, 0), logical), Qt::AlignCenter, text);
    }
    cache.insert(key, pm);
    return pm;
}

}  // namespace pellio
