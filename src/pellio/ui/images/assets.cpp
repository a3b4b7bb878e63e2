/*
 * Copies pictures into the images folder under fresh names and reads them back, whole or as square
 * thumbnails. A stored picture is known by its path relative to the data folder: import_image
 * returns it, and load_image and thumb join it to data_dir again. A thumbnail is decoded near its
 * final size, shrunk to fit, stretched to the square and cached by path and size. Importing
 * reports failure by throwing, reading by returning no value.
 */
#include "pellio/ui/images/assets.h"

#include "pellio/core/foundation/errors.h"
#include "pellio/core/net/icon_candidates.h"
#include "pellio/ui/images/app_icons.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include "pellio/ui/images/picture_reader.h"

#include <QUuid>
#include <stdexcept>

namespace pellio {

const QStringList IMAGE_EXTENSIONS = {QStringLiteral(".bmp"),  QStringLiteral(".ico"),
                                      QStringLiteral(".jpg"),  QStringLiteral(".png"),
                                      QStringLiteral(".jpeg"), QStringLiteral(".webp")};

AssetManager::AssetManager(const QString& dir)
    : data_dir(dir), images_dir(QDir(dir).filePath(QStringLiteral("images")))
{
    // mkpath also succeeds when the folder is already there, so a manager that was constructed had
    // its folder.
    if (!QDir().mkpath(images_dir)) {
        throw std::runtime_error("Cannot create folder: " +
                                 QDir::toNativeSeparators(images_dir).toStdString());
    }
}

QString AssetManager::_new_file_name(const QString& ext)
{
    // Id128 leaves out braces and hyphens. The name owes nothing to the source, so importing one
    // picture twice gives two files.
    return QUuid::createUuid().toString(QUuid::Id128) + ext;
}

QString AssetManager::import_image(const QString& src_path)
{
    const QFileInfo src(src_path);
    if (src_path.isEmpty() || !src.exists()) {
        throw NotFoundError("Image file not found.");
    }
    const QString ext = file_name_extension(src.fileName()).toLower();
    if (!IMAGE_EXTENSIONS.contains(ext)) {
        throw InvalidValueError("Unsupported image format.");
    }
    const QString name = _new_file_name(ext);
    const QString dest = QDir(images_dir).filePath(name);
    // Read before copying: the copy itself may touch the source's access time.
    const QDateTime modified = src.lastModified();
    const QDateTime accessed = src.lastRead();
    QFile in(src_path);
    // QFile::copy refuses an existing target, so a stored picture is not overwritten even if a
    // name came up twice.
    if (!in.copy(dest)) {
        throw std::runtime_error(in.errorString().toStdString());
    }
    QFile out(dest);
    // Setting times needs an open file, and ReadWrite opens it without emptying the copy as
    // WriteOnly would. If this fails the import still succeeds, only without the source's times.
    if (out.open(QIODevice::ReadWrite)) {
        out.setFileTime(modified, QFileDevice::FileModificationTime);
        out.setFileTime(accessed, QFileDevice::FileAccessTime);
        out.close();
    }
    return QStringLiteral("images/") + name;
}

std::optional<QImage> AssetManager::load_image(const std::optional<QString>& rel_path, QSize cover) const
{
    return _load_image(rel_path, cover);
}

std::optional<QImage> AssetManager::_load_image(const std::optional<QString>& rel_path, QSize cover) const
{
    if (!rel_path || rel_path->isEmpty()) {
        return std::nullopt;
    }
    const QString path = QDir(data_dir).filePath(*rel_path);
    if (!QFileInfo(path).isFile()) {
        return std::nullopt;
    }
    // A file that declares a gigantic size is refused before memory is taken.
    QImage image = read_picture(path, cover).image;
    if (image.isNull()) {
        return std::nullopt;
    }
    return image;
}

std::optional<QImage> AssetManager::_thumb_image(const std::optional<QString>& rel_path, int size) const
{
    if (size <= 0) {
        return std::nullopt;
    }
    // The square is a size to cover, not to fit: for size 100 a 400 x 200 picture may be decoded
    // at 200 x 100, is then fitted to 100 x 50, and thumb stretches that to 100 x 100.
    const std::optional<QImage> picture = _load_image(rel_path, QSize(size, size));
    if (!picture) {
        return std::nullopt;
    }
    const QImage rgba = picture->convertToFormat(QImage::Format_RGBA8888);
    if (rgba.isNull()) {
        return std::nullopt;
    }
    QImage fitted = shrink_to_fit(rgba, size, size);
    if (fitted.isNull()) {
        return std::nullopt;
    }
    return fitted;
}

std::optional<QPixmap> AssetManager::thumb(const std::optional<QString>& rel_path, int size)
{
    if (!rel_path || rel_path->isEmpty()) {
        return std::nullopt;
    }
    const QPair<QString, int> key(*rel_path, size);
    if (const QPixmap* cached = _thumb_cache.object(key)) {
        return *cached;
    }
    const std::optional<QImage> fitted = _thumb_image(rel_path, size);
    if (!fitted) {
        return std::nullopt;  // not cached: the next call tries again
    }
    const qreal ratio = qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0;
    // Always the whole square: a picture that is not square is stretched to it.
    const QPixmap pixmap = display_pixmap(*fitted, QSize(size, size), ratio);
    if (pixmap.isNull()) {
        return std::nullopt;
    }
    // The cost counts device pixels: size 100 at ratio 2 is 200 x 200 x 4 / 1024 = 156. At least
    // 1, or tiny thumbnails would count as free.
    const qsizetype kb =
        qMax<qsizetype>(1, static_cast<qsizetype>(pixmap.width()) * pixmap.height() * 4 / 1024);
    // The cache owns its copy and may delete it at once if it exceeds the budget, so the local
    // pixmap is returned.
    _thumb_cache.insert(key, new QPixmap(pixmap), kb);
    return pixmap;
}

void AssetManager::clear_cache()
{
    _thumb_cache.clear();
}

}  // namespace pellio
