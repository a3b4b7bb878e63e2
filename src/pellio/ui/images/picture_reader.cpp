/*
 * Reads picture files guided by the size their header declares, which decides whether pixels are
 * decoded at all, how much memory that may take and how far the picture is scaled down. The reader
 * must be given its limit and scaled size before read() runs. Failure shows as a null image.
 */
#include "pellio/ui/images/picture_reader.h"

#include <QImageReader>
#include <algorithm>
#include <cmath>

namespace pellio {

namespace {

bool within_bound(QSize size)
{
    // Multiplied in 64 bits: 50000 x 50000 would overflow an int and could slip under the bound.
    return static_cast<qint64>(size.width()) * size.height() <= MAX_PICTURE_PIXELS;
}

}  // namespace

QSize declared_picture_size(const QString& path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.size();
}

QSize covering_size(QSize source, QSize box)
{
    if (source.isEmpty() || box.isEmpty()) {
        return source;
    }
    // The larger ratio makes both sides cover: 4000 x 2000 for a 500 x 500 box takes 0.25, not
    // 0.125, giving 1000 x 500.
    const double scale = std::max(static_cast<double>(box.width()) / source.width(),
                                  static_cast<double>(box.height()) / source.height());
    if (scale >= 1.0) {
        return source;
    }
    return {std::max(1, static_cast<int>(std::ceil(source.width() * scale))),
            std::max(1, static_cast<int>(std::ceil(source.height() * scale)))};
}

PictureRead read_picture(const QString& path, QSize cover)
{
    PictureRead read;
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    read.declared = reader.size();
    if (read.declared.isValid()) {
        if (!within_bound(read.declared)) {
            read.too_large = true;
            return read;
        }
        // The reader's own limit (128 MB) refuses photos from 32 megapixels on; within our bound
        // the full decode (4 bytes a pixel) is allowed. A file whose header says nothing keeps it.
        const qint64 full_mb = static_cast<qint64>(read.declared.width()) * read.declared.height() * 4 >> 20;
        // The 16 makes up for the shift rounding down and leaves some room; taking the maximum
        // means a small picture never lowers the limit, which Qt shares between all readers.
        reader.setAllocationLimit(static_cast<int>(std::max<qint64>(full_mb + 16, reader.allocationLimit())));
        const QSize scaled = covering_size(read.declared, cover);
        if (scaled != read.declared) {
            reader.setScaledSize(scaled);
        }
    }
    read.image = reader.read();
    return read;
}

}  // namespace pellio
