#pragma once

#include "pellio/core/storage/backup_copy.h"
#include "pellio/core/storage/backup_layout.h"
#include "pellio/core/storage/db.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace pellio {

// Why a backup was made; the last part of its file name.
enum class BackupKind { Daily, Import, Upgrade, Restore };

// The word of a kind in file names: "daily", "import", "upgrade", "restore".
QString backup_kind_name(BackupKind kind);

// One backup in the folder.
struct BackupInfo {
    QString path;
    // Local time of making, read from the file name.
    QDateTime time;
    BackupKind kind = BackupKind::Daily;
    // What the file holds; no value when it cannot be read.
    std::optional<qint64> links;
    std::optional<qint64> notes;
};

// Local time now; tests give a fake one.
using BackupClock = std::function<QDateTime()>;

// The "backups" folder of a data folder: checked copies of "data.db" named
// "data-YYYYMMDD-HHMMSS-<kind>.db" (a "-N" before ".db" when two share a second), a schedule of
// one daily copy, and pruning: the 7 newest daily copies and every copy of the last 24 hours stay,
// older ones go. Pictures are never deleted, so the database is all there is to copy.
class BackupStore {
public:
    explicit BackupStore(QString data_dir, BackupClock clock = {});

    // "<data folder>/backups".
    const QString& dir() const { return _dir; }

    // Copies the library now, prunes, and returns the new file's path. Fails with BackupError (a
    // folder that cannot be made or written, a full disk, a damaged library); no file is then left
    // under a backup's name.
    QString make_backup(BackupKind kind);

    // The daily copy: made when the folder holds no daily copy of today's date yet. The new path,
    // or no value when one was already there. Fails like make_backup.
    std::optional<QString> backup_if_due();

    // Deletes what the rule above does not keep, and temporary files of a copy that ended more
    // than an hour ago. Files with other names are never touched.
    void prune();

    // Every backup, newest first, with what it holds.
    std::vector<BackupInfo> list() const;

    // True once per store, at the first call after a failure of make_backup, backup_if_due or the
    // upgrade hook: the caller tells the user then and stays quiet about later ones (a folder that
    // cannot be written fails every time). The Session keeps one store for the program's run.
    bool claim_failure_report();
    // The text of the latest failure, for that report.
    const QString& last_failure() const { return _last_failure; }

    // A hook for Database's constructor: copies the old file (kind Upgrade) before its layout
    // changes. A failure does not stop the upgrade; it is kept for claim_failure_report.
    Database::LayoutChangeHook upgrade_hook();

    // Replaces the contents of the open `db` with the backup `file`. A damaged file, or one that
    // is not a Pellio library or holds anything beside its layout (a trigger, a view, a table of
    // another program), is refused before anything changes. An older layout is upgraded
    // in a temporary copy the way Database upgrades any file. The library is copied first (kind
    // Restore); if that fails, nothing is restored. The contents are then replaced in one
    // transaction of `db`'s connection, which stays open: a failure half way leaves the library as
    // it was. Fails with BackupError.
    void restore(Database& db, const QString& file);

private:
    QString _backup_of(const QString& db_path, BackupKind kind);
    QString _free_name(const QDateTime& time, BackupKind kind) const;

    QString _data_dir;
    QString _dir;
    BackupClock _clock;
    QString _last_failure;
    bool _failed = false;
    bool _reported = false;
};

}  // namespace pellio
