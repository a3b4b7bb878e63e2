#pragma once

// The files a device writes under <folder>/Pellio/<device>/: numbered change files and snapshots,
// each a header line, one JSON record a line and a trailer with the count and the SHA-256 of
// everything before it. A file cut short, still arriving or altered fails its trailer and is left
// for the next exchange, never merged in part.

#include "pellio/core/sync/sync_record.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QSaveFile>
#include <QString>
#include <memory>
#include <vector>

namespace pellio::sync {

constexpr int FORMAT_VERSION = 1;
// A peer's file larger than this is skipped unread.
constexpr qint64 MAX_FILE_BYTES = qint64{512} * 1024 * 1024;
// A record line longer than this makes its file malformed (a note is far shorter).
constexpr qint64 MAX_LINE_BYTES = qint64{16} * 1024 * 1024;

enum class FileType { changes, snapshot };

// A file name in a device's folder: "changes-00000042.jsonl", "snapshot-00000050.jsonl", or such a
// name with something a sync service added before the extension (a conflict copy).
struct SyncFileName {
    QString name;
    FileType type = FileType::changes;
    qint64 seq = 0;
    bool conflict_copy = false;
};

QString file_name(FileType type, qint64 seq);
// True for a regular file that is no symbolic link: what sync reads from the folder. A named pipe
// would block the reader in open, a device or a link out of the folder would be read for ever or
// read what is not the folder's.
bool is_plain_file(const QString& path);
// The same for a folder.
bool is_plain_dir(const QString& path);
// True when the file at `path` has exactly this size and SHA-256.
bool file_holds(const QString& path, qint64 size, const QByteArray& sha256);
// The reason a write into `dir` of `needed` bytes failed: FOLDER_FULL when the drive has no room
// for it, `reason` otherwise.
inline const QString FOLDER_FULL = QStringLiteral("The sync folder is full");
QString write_problem(const QString& dir, const QString& reason, qint64 needed);
std::optional<SyncFileName> parse_file_name(const QString& name);
// The sync files of a folder, ordered by number; conflict copies after their original.
std::vector<SyncFileName> list_files(const QString& dir);

// Writes one file through a temporary name; nothing of it is visible before commit().
class SyncFileWriter {
public:
    SyncFileWriter(const QString& dir, FileType type, const QString& device, qint64 seq);
    // False with the system's reason when the file cannot be made.
    bool open(QString& error);
    void add(const SyncRecord& record);
    int count() const { return _count; }
    // Writes the trailer, flushes, checks the size and the digest of what is on disk, and renames
    // the file into place; the bytes written, or -1 with the reason (nothing is then in place).
    qint64 commit(QString& error);

private:
    void _write(const QByteArray& bytes);

    QSaveFile _file;
    QCryptographicHash _hash{QCryptographicHash::Sha256};
    QByteArray _header;
    QCryptographicHash _whole{QCryptographicHash::Sha256};  // the file with its trailer
    bool _failed = false;
    qint64 _bytes = 0;
    int _count = 0;
};

// A peer's file read whole and checked, or the reason it was not.
struct SyncFileContent {
    bool ok = false;
    QString problem;
    FileType type = FileType::changes;
    qint64 seq = 0;
    // The trailer's checksum: names this exact content.
    QString checksum;
    std::vector<SyncRecord> records;
};

// Reads and checks the file; `device` must be the one its header names.
SyncFileContent read_file(const QString& path, const QString& device);
// The checksum in the file's trailer without reading the rest; empty when there is none.
QString trailer_checksum(const QString& path);

}  // namespace pellio::sync
