#pragma once

// This device's side of an exchange: finding what changed here since the last one, and writing it
// as the next change file of its own folder.

#include "pellio/core/sync/sync_engine.h"
#include "pellio/core/sync/sync_store.h"

namespace pellio::sync {

// Gives rows without an id one, a new stamp to rows whose values differ from the last exchange,
// and a tombstone to items whose row is gone; all of them are marked to be written.
void detect_local_changes(SyncStore& store, const SyncRequest& request, qint64 now_ms);

struct WriteResult {
    qint64 bytes = 0;
    QString error;  // empty when written (or nothing to write)
};

// Writes the marked items as change file `seq` of `own_dir` (pictures first), then unmarks them.
WriteResult write_changes(SyncStore& store, const QString& data_dir, const QString& own_dir, qint64 seq);

// After this many change files past the last snapshot, a new snapshot replaces them all.
constexpr int COMPACT_AFTER_FILES = 100;

// Writes everything this device knows (items and tombstones) as snapshot `seq` of `own_dir`, then
// removes its older files.
WriteResult write_snapshot(SyncStore& store, const QString& data_dir, const QString& own_dir, qint64 seq);

}  // namespace pellio::sync
