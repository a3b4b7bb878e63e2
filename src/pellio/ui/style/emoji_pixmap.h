#pragma once

#include <QPixmap>
#include <QString>

namespace pellio {

// An emoji (or any text) drawn once into a cached picture of `pixel_size` pixels; colour-emoji
// fonts decode a bitmap at every layout when such text sits in a label.
QPixmap emoji_pixmap(const QString& text, int pixel_size, qreal device_pixel_ratio = 1.0);

}  // namespace pellio
