#pragma once

#include <QHash>
#include <QImage>
#include <QPair>
#include <QPixmap>
#include <QSize>
#include <optional>

class QWidget;

namespace pellio {

// Shrinks a picture to fit within w x h keeping its aspect ratio; a smaller one is not enlarged.
QImage shrink_to_fit(const QImage& image, int w, int h);

// The size that shrink_to_fit gives a picture of `source` size: the box's binding side whole, the
// other side rounded to keep the aspect ratio best; a picture that fits keeps its size.
QSize fitted_size(QSize source, int w, int h);

// A picture drawn at exactly `display` logical pixels (stretched to it), at the device pixel ratio.
QPixmap display_pixmap(const QImage& image, QSize display, qreal device_pixel_ratio);

// The logo at exactly that size, or no value; the file is read once per run and each size drawn
// from it at most once, and a missing or broken logo stays missing for that size.
std::optional<QPixmap> get_app_logo_image(QSize size = QSize(40, 40));

// Sizes drawn by get_app_logo_image so far.
int logo_decode_count();

// Puts the application icon on a window now and once more when the event loop is idle.
void apply_window_icon(QWidget* win);

}  // namespace pellio
