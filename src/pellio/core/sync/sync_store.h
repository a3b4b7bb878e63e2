#pragma once

// Sync's own tables in the library file, beside the three tables of the data, which stay as they
// are: a library that never syncs has none of them, and an older program ignores them.
//   sync_items       kind, row id, stable id (uid), change stamp, making device, hash of the synced
//                    values as last exchanged, whether it still has to be written out, for a
//                    link a category not known here yet, and per field its stamp and hash
//   sync_tombstones  deleted ids with the stamp of the deletion, and ids found to be the same item
//                    as another (survivor), kept at least TOMBSTONE_DAYS after they arrived here
//   sync_peers       per other device, the last file read in sequence and its checksum
//   sync_seen        conflict copies already read
//   sync_state       this device's last file number and its clock
//   sync_pictures    a stored picture's content name (pictures in the store never change)

#include "pellio/core/sync/sync_record.h"

#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace SQLite {
class Database;
class Statement;
}  // namespace SQLite

namespace pellio {
class Database;
}

namespace pellio::sync {

// Long enough that a computer away for a quarter of a year does not bring a deleted item back.
constexpr qint64 TOMBSTONE_DAYS = 180;

struct SyncItem {
    qint64 row_id = 0;
    QString uid;
    QString stamp;  // the latest of its fields' stamps
    QString origin;
    qint64 hash = 0;
    // Per field, the stamp of its last change where older than `stamp` (empty: `stamp`).
    FieldStamps field_stamps{};
    // Per field, the hash of its value as last exchanged; none for items of an older version.
    std::optional<FieldHashes> fields{};

    QString field_stamp(int field) const
    {
        const QString own = field_stamps.at(field);
        return own.isEmpty() ? stamp : own;
    }
};

struct Tombstone {
    QString stamp;
    QString survivor{};  // empty for a deletion
};

// An item from the columns "row_id, uid, stamp, origin, hash, fstamps, fhash" of sync_items,
// starting at `first`.
SyncItem item_from_columns(SQLite::Statement& st, int first);

class SyncStore {
public:
    // Sync's tables share the library's connection: they commit in one transaction with the rows.
    SyncStore(Database& library, QString device);
    ~SyncStore();
    SyncStore(const SyncStore&) = delete;
    SyncStore& operator=(const SyncStore&) = delete;
    // Creates the tables when missing (IF NOT EXISTS, in one transaction).
    void ensure_tables();

    // ---- Hybrid logical clock: physical milliseconds and a counter, never going back ----
    // Reads the clock and what else an exchange starts from; `now_ms` is the exchange's time.
    void load_clock(qint64 now_ms);
    QString next_stamp(qint64 now_ms);
    // The stamp of a change made here after `seen` (an item's latest stamp) was known: later than
    // it whatever the clocks said, so an edit after seeing a version wins over that version.
    QString stamp_after(const QString& seen, qint64 now_ms);
    // Moves the clock past a stamp seen from another device (at most a day ahead of our own time).
    void observe(const QString& stamp, qint64 now_ms);
    void save_clock();

    QString state(const QString& key);
    void set_state(const QString& key, const QString& value);

    std::optional<SyncItem> item_by_uid(ItemKind kind, const QString& uid);
    std::optional<SyncItem> item_by_row(ItemKind kind, qint64 row_id);
    QHash<qint64, SyncItem> all_items(ItemKind kind);
    void put_item(ItemKind kind, const SyncItem& item, bool dirty);
    // Takes the item's hashes and stamps; marks it to be written when `mark`, else leaves the mark.
    void update_item(ItemKind kind, const SyncItem& item, bool mark = false);
    // An item whose id is new here (put_item also takes the id off any other row).
    void add_item(ItemKind kind, const SyncItem& item, bool dirty);
    void remove_item(ItemKind kind, qint64 row_id);

    std::optional<Tombstone> tombstone(ItemKind kind, const QString& uid);
    void put_tombstone(ItemKind kind, const QString& uid, const Tombstone& tombstone, bool dirty);
    void remove_tombstone(ItemKind kind, const QString& uid);
    // The id an id stands for after following the aliases (itself when it has none).
    QString canonical(ItemKind kind, QString uid);
    void prune_tombstones(qint64 older_than_ms);

    std::pair<qint64, QString> progress(const QString& device);
    void set_progress(const QString& device, qint64 seq, const QString& checksum);
    bool seen(const QString& device, const QString& name, const QString& checksum);
    void mark_seen(const QString& device, const QString& name, const QString& checksum);

    // A link whose category was not known here when it arrived (its record may come later from
    // another device): the category's id, to set once it is known. Empty clears it.
    void set_want(qint64 link_row, const QString& category_uid);
    std::vector<std::pair<qint64, QString>> wants();

    QString picture_name(const QString& image_path);
    void set_picture_name(const QString& image_path, const QString& name);

    // The data tables, read and written through storage's row functions.
    Database& library() { return _library; }
    // The connection, for sync's own tables and the transactions that span both.
    SQLite::Database& db() { return _db; }
    const QString& device() const { return _device; }

    // A statement prepared once per store, reset and unbound for this use. `sql` is a constant.
    SQLite::Statement& _prepared(const char* sql);

private:
    Database& _library;
    SQLite::Database& _db;
    std::unordered_map<const char*, std::unique_ptr<SQLite::Statement>> _statements;
    QString _device;
    quint64 _clock = 0;
    quint64 _saved_clock = 0;
    qint64 _now_ms = 0;
    bool _any_tombstone = true;
};

}  // namespace pellio::sync
