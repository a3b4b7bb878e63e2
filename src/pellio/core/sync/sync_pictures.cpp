#include "pellio/core/sync/sync_pictures.h"

#include "pellio/core/sync/sync_files.h"
#include "pellio/core/sync/sync_record.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace pellio::sync {

namespace {

// The whole file when it is a plain file and small enough. Never more than the cap is read, so a
// file that grows while it is read (or lies about its size) cannot grow the memory with it.
std::optional<QByteArray> read_small(const QString& path)
{
    if (!is_plain_file(path)) {
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MAX_PICTURE_BYTES) {
        return std::nullopt;
    }
    const qint64 size = file.size();
    QByteArray bytes = file.read(size + 1);
    if (bytes.size() != size) {
        return std::nullopt;
    }
    return bytes;
}

QString sha256_hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Written, flushed, renamed into place, then read back: a cut copy never stays under the name.
bool write_whole(const QString& path, const QByteArray& bytes)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        out.commit();
        return false;
    }
    if (!out.commit()) {
        return false;
    }
    if (!file_holds(path, bytes.size(), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256))) {
        QFile::remove(path);
        return false;
    }
    return true;
}

// A picture under its content name that is whole: its size and digest match the name.
bool holds_picture(const QString& path, const QString& name)
{
    const auto bytes = read_small(path);
    return bytes && sha256_hex(*bytes) == name.left(64);
}

}  // namespace

QString picture_name_of(SyncStore& store, const QString& data_dir, const QString& image_path)
{
    QString name = store.picture_name(image_path);
    if (!name.isEmpty()) {
        return name;
    }
    const QString path = QDir(data_dir).filePath(image_path);
    const auto bytes = read_small(path);
    if (!bytes) {
        return {};
    }
    const QString ext = QFileInfo(path).suffix().toLower();
    name = sha256_hex(*bytes) + (ext.isEmpty() ? QString() : QLatin1Char('.') + ext);
    // An extension that is_picture_name does not accept is dropped, leaving the bare hash.
    if (!is_picture_name(name)) {
        name = sha256_hex(*bytes);
    }
    store.set_picture_name(image_path, name);
    return name;
}

qint64 publish_picture(const QString& data_dir, const QString& image_path, const QString& pictures_dir,
                       const QString& name)
{
    const QString target = QDir(pictures_dir).filePath(name);
    // One cut by a full drive, or altered, is written again.
    if (holds_picture(target, name)) {
        return 0;
    }
    if (QFileInfo(target).isSymLink() || QFileInfo(target).isDir()) {
        return PICTURE_NOT_WRITTEN;
    }
    const auto bytes = read_small(QDir(data_dir).filePath(image_path));
    if (!bytes) {
        return -1;
    }
    if (!QDir().mkpath(pictures_dir) || !write_whole(target, *bytes)) {
        return PICTURE_NOT_WRITTEN;
    }
    return bytes->size();
}

QString receive_picture(const QString& data_dir, const QStringList& sources, const QString& name)
{
    const QString rel = QStringLiteral("images/") + name;
    const QString local = QDir(data_dir).filePath(rel);
    // The first 64 characters are the hash in hex; the extension takes no part in the check.
    const QString sha = name.left(64);
    if (QFileInfo::exists(local)) {
        return rel;
    }
    for (const QString& dir : sources) {
        const auto bytes = read_small(QDir(dir).filePath(name));
        // A copy still arriving, or altered, is not taken.
        if (!bytes || sha256_hex(*bytes) != sha) {
            continue;
        }
        // If the local write fails, the next folder is tried.
        if (QDir().mkpath(QDir(data_dir).filePath(QStringLiteral("images"))) && write_whole(local, *bytes)) {
            return rel;
        }
    }
    return {};
}

}  // namespace pellio::sync
