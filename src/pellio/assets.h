#pragma once

#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <optional>

namespace pellio {

// The store of link pictures in "<data>/images", with a cache of square thumbnails.
// Files in the folder are never overwritten, renamed or deleted.
class AssetManager {
public:
    explicit AssetManager(const QString& data_dir);

    QString data_dir;
    QString images_dir;

    // Copies a picture into the store; returns "images/<uuid><ext>".
    // NotFoundError "Image file not found.", InvalidValueError "Unsupported image format.".
    QString import_image(const QString& src_path);
    std::optional<QImage> load_image(const std::optional<QString>& rel_path) const;
    // A size x size image of the picture shrunk to fit, or no value.
    std::optional<QPixmap> thumb(const std::optional<QString>& rel_path, int size);
    // Finds and stores a web site's icon; never throws.
    std::optional<QString> fetch_site_icon(const std::optional<QString>& site_url);
    void clear_cache();

    std::optional<QImage> _load_image(const std::optional<QString>& rel_path) const;

private:
    QHash<QPair<QString, int>, QPixmap> _thumb_cache;
};

}  // namespace pellio
