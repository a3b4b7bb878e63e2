#pragma once

// Sync through a folder that a file-sync service keeps: each computer writes files of its own under
// <folder>/Pellio/<device id>/ and reads the others'. No server, no password, no two writers of one
// file.

#include "pellio/core/storage/rows.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <memory>

namespace pellio {

namespace sync {
class SyncMerger;
class SyncStore;
// A file that cannot be merged is tried again at the next exchanges, and given up after this many
// tries over at least this long (a sync service may take long to deliver a large file whole).
constexpr int GIVE_UP_TRIES = 5;
constexpr qint64 GIVE_UP_AFTER_MS = qint64{10} * 60 * 1000;
}  // namespace sync

// What the library changed here since the last exchange, from the library's signals.
struct SyncRequest {
    // True when unknown (first exchange of a run, after a reload or a restore): compare everything.
    bool everything = true;
    RowIds changed;  // rows added, edited or deleted here (ids of every kind)
};

struct SyncOutcome {
    enum class Problem { none, folder_missing, folder_unwritable, folder_full, database, cancelled, other };
    Problem problem = Problem::none;
    QString detail;                 // the system's reason in words (may be empty)
    RowIds added, edited, deleted;  // rows this exchange changed in the library, to announce
    qint64 bytes_written = 0;
    int files_read = 0;
    int files_skipped = 0;  // half-delivered or unreadable files left for the next time
    // Files given up after being tried often enough over a long enough time: passed over, or merged
    // without the pictures that never came.
    int files_failed = 0;
    // Another connection (the window, another program) committed to the library while this
    // exchange ran: what it wrote may not have been looked at, so the next exchange compares all.
    bool outside_writes = false;
};

class SyncEngine {
public:
    // `folder` is the folder the sync service keeps; the engine works under <folder>/Pellio/.
    // `now_ms` is the wall clock (tests pass a fake, per library); empty means the system clock.
    SyncEngine(QString db_path, QString data_dir, QString folder, QString device_id,
               std::function<qint64()> now_ms = {});
    ~SyncEngine();
    SyncEngine(const SyncEngine&) = delete;
    SyncEngine& operator=(const SyncEngine&) = delete;

    // One whole exchange: writes this computer's changes, reads the others', merges. Blocking; runs
    // on a worker thread with a connection of its own. Never throws: problems come back in words.
    SyncOutcome run(const SyncRequest& request, const std::atomic<bool>* cancel = nullptr);

private:
    struct Connection;
    void _exchange(const SyncRequest& request, const std::atomic<bool>* cancel, SyncOutcome& outcome);
    void _read_device(sync::SyncMerger& merger, const QString& device, const QString& dir,
                      const QStringList& picture_dirs, const std::atomic<bool>* cancel, SyncOutcome& outcome);
    void _publish(sync::SyncStore& store, const QString& own_dir, SyncOutcome& outcome);
    // Merges one checked file whole, or nothing of it (false); `seq` below 0 for a conflict copy.
    // Without `whole_pictures`, pictures that are not there are left out instead.
    bool _merge_file(sync::SyncMerger& merger, const QString& device, const QString& path,
                     const QStringList& picture_dirs, const std::atomic<bool>* cancel, SyncOutcome& outcome,
                     qint64 seq, bool whole_pictures = true);
    // Counts one more failed try of a file; true once it has been tried GIVE_UP_TRIES times over at
    // least GIVE_UP_AFTER_MS.
    bool _give_up(sync::SyncStore& store, const QString& device, const QString& name);

    std::unique_ptr<Connection> _connection;
    qint64 _version_at_start = 0;
    QString _db_path;
    QString _data_dir;
    QString _folder;
    QString _device_id;
    std::function<qint64()> _now_ms;
};

}  // namespace pellio
