#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <optional>

namespace pellio {

// The accepted extensions for an imported picture, lower case with the dot.
extern const QStringList IMAGE_EXTENSIONS;

// Bounds of one site icon discovery, which the user waits for.
struct SiteIconLimits {
    int wait_ms = 5000;                           // connecting and each wait for data
    int total_ms = 20000;                         // the whole discovery, whatever the servers do
    qint64 page_bytes = qint64{1024} * 1024;      // read of the page; the link tags are near its top
    qint64 icon_bytes = qint64{2} * 1024 * 1024;  // a larger icon counts as a failed candidate
};

// The store of link pictures in "<data>/images", with a cache of square thumbnails.
// Files in the folder are never overwritten, renamed or deleted.
class AssetManager {
public:
    explicit AssetManager(const QString& data_dir);

    const QString data_dir;
    const QString images_dir;

    // Copies a picture into the store; returns "images/<uuid><ext>".
    // NotFoundError "Image file not found.", InvalidValueError "Unsupported image format.".
    QString import_image(const QString& src_path);
    // `cover`, when given, is the size it is shown at: a larger picture is read scaled down to it.
    std::optional<QImage> load_image(const std::optional<QString>& rel_path, QSize cover = {}) const;
    // A size x size image of the picture shrunk to fit, or no value.
    std::optional<QPixmap> thumb(const std::optional<QString>& rel_path, int size);
    // Finds and stores a web site's icon; never throws.
    std::optional<QString> fetch_site_icon(const std::optional<QString>& site_url);
    void clear_cache();

private:
    friend struct AssetManagerTestAccess;

    std::optional<QImage> _load_image(const std::optional<QString>& rel_path, QSize cover) const;
    // The picture of a thumbnail before it is stretched to the square: RGBA, fitted in size x size.
    std::optional<QImage> _thumb_image(const std::optional<QString>& rel_path, int size) const;
    std::optional<QString> _fetch_site_icon(const std::optional<QString>& site_url);
    // A fresh "<32 hex digits><ext>" in images_dir.
    static QString _new_file_name(const QString& ext);

    SiteIconLimits site_icon_limits;

    // Least recently used thumbnails are dropped past the budget, in kilobytes of pixels: a
    // library of thousands of pictures costs what a few screens of them cost.
    static constexpr qsizetype THUMB_CACHE_KB = qsizetype{32} * 1024;
    QCache<QPair<QString, int>, QPixmap> _thumb_cache{THUMB_CACHE_KB};
};

}  // namespace pellio
