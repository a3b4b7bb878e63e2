#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace pellio {

// The largest picture taken in: 100 megapixels, a large camera's photo with room to spare.
constexpr qint64 MAX_PICTURE_PIXELS = 100'000'000;

// A picture file as read for showing.
struct PictureRead {
    // Null when the file is not a picture, is cut, or is too large.
    QImage image;
    // What the file's header declares; invalid when the header cannot be read.
    QSize declared;
    bool too_large = false;
};

// What the file's header declares, without decoding its pixels.
QSize declared_picture_size(const QString& path);

// Reads a picture whose header declares at most MAX_PICTURE_PIXELS. With `cover` given, a larger
// picture is decoded scaled down (where its format can: JPEG does it while decoding) to the
// smallest size that still covers it, so a big photo never needs all its pixels in memory. The
// format comes from the content, never the name.
PictureRead read_picture(const QString& path, QSize cover = {});

// The smallest size with the aspect of `source` that covers `box`; `source` itself when it is no
// larger, or when either is empty.
QSize covering_size(QSize source, QSize box);

}  // namespace pellio
