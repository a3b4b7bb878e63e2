/*
 * Keeps the bookkeeping of sync in tables of the library's own database: the uid and stamp behind
 * each row, the deletions still remembered, how far each device was read, and the clock that
 * stamps come from. Queries go through _prepared, which keeps one statement per SQL text, and
 * items pass through bind_item on the way in and item_from_columns on the way out. ensure_tables
 * has to run before anything else here, then load_clock, since stamps, tombstone look-ups and the
 * age of new tombstones rest on what it loads. Clock changes stay in memory until save_clock.
 */
#include "pellio/core/sync/sync_store.h"

#include "pellio/core/storage/db.h"
#include "pellio/core/storage/db_connection.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <QStringList>
#include <QtEndian>
#include <algorithm>

namespace pellio::sync {

namespace {

void bind_text(SQLite::Statement& st, int index, const QString& value)
{
    // SQLiteCpp copies a std::string it binds, so the temporary may end before the statement runs.
    st.bind(index, value.toStdString());
}

void bind_opt_text(SQLite::Statement& st, int index, const std::optional<QString>& value)
{
    if (value) {
        st.bind(index, value->toStdString());
    } else {
        // Binding an index without a value stores NULL, which the readers tell apart from an empty
        // text.
        st.bind(index);
    }
}

// IF NOT EXISTS lets the list run again over existing tables, but it leaves their columns as they
// are. A new column therefore goes both here and into ADDED_COLUMNS.
const char* const SCHEMA[] = {
    "CREATE TABLE IF NOT EXISTS sync_items (kind INTEGER NOT NULL, row_id INTEGER NOT NULL, uid TEXT NOT "
    "NULL, "
    "stamp TEXT NOT NULL, origin TEXT NOT NULL, hash INTEGER NOT NULL, dirty INTEGER NOT NULL DEFAULT 0, "
    "want TEXT NULL, fstamps TEXT NULL, fhash BLOB NULL, PRIMARY KEY(kind, row_id)) WITHOUT ROWID;",
    "CREATE UNIQUE INDEX IF NOT EXISTS sync_items_uid ON sync_items(kind, uid);",
    // Partial: they hold the few marked rows only, so a merge that adds many items never writes them.
    "CREATE INDEX IF NOT EXISTS sync_items_dirty ON sync_items(kind, row_id) WHERE dirty=1;",
    "CREATE INDEX IF NOT EXISTS sync_items_want ON sync_items(row_id) WHERE want IS NOT NULL;",
    "CREATE TABLE IF NOT EXISTS sync_tombstones (kind INTEGER NOT NULL, uid TEXT NOT NULL, stamp TEXT NOT "
    "NULL, "
    "survivor TEXT NULL, dirty INTEGER NOT NULL DEFAULT 0, kept INTEGER NOT NULL DEFAULT 0, "
    "PRIMARY KEY(kind, uid));",
    "CREATE TABLE IF NOT EXISTS sync_peers (device TEXT PRIMARY KEY, seq INTEGER NOT NULL, checksum TEXT NOT "
    "NULL);",
    "CREATE TABLE IF NOT EXISTS sync_seen (device TEXT NOT NULL, name TEXT NOT NULL, checksum TEXT NOT NULL, "
    "PRIMARY KEY(device, name, checksum));",
    "CREATE TABLE IF NOT EXISTS sync_state (key TEXT PRIMARY KEY, value TEXT NOT NULL);",
    "CREATE TABLE IF NOT EXISTS sync_pictures (path TEXT PRIMARY KEY, name TEXT NOT NULL);",
};

// Columns added since the tables were first made, for libraries that synced with an older version.
const char* const ADDED_COLUMNS[][3] = {
    {"sync_items", "fstamps", "TEXT NULL"},
    {"sync_items", "fhash", "BLOB NULL"},
    {"sync_tombstones", "kept", "INTEGER NOT NULL DEFAULT 0"},
};

// How far ahead of this computer's time a stamp from elsewhere may pull the clock; see observe().
constexpr qint64 DAY_MS = qint64{24} * 3600 * 1000;

// The order is the one item_from_columns() reads by offset, 0 to 6. A macro, so that it joins the
// neighbouring SQL literals into one.
#define ITEM_COLUMNS "row_id, uid, stamp, origin, hash, fstamps, fhash"

}  // namespace

// Reads seven columns in the order of ITEM_COLUMNS, starting at `first`, so a query may put
// columns of its own before them. The statement must stand on a row.
SyncItem item_from_columns(SQLite::Statement& st, int first)
{
    SyncItem item{st.getColumn(first).getInt64(), QString::fromStdString(st.getColumn(first + 1).getString()),
                  QString::fromStdString(st.getColumn(first + 2).getString()),
                  QString::fromStdString(st.getColumn(first + 3).getString()),
                  st.getColumn(first + 4).getInt64()};
    if (!st.getColumn(first + 5).isNull()) {
        // split() keeps empty pieces, so a piece's position is its field number: two spaces and
        // then a stamp give that stamp to field 2. NULL leaves the field stamps unset.
        const QStringList stamps = QString::fromStdString(st.getColumn(first + 5).getString()).split(u' ');
        // Bounded by both sizes: a shorter text leaves the later fields unset, and pieces beyond
        // MAX_FIELDS are dropped.
        for (qsizetype i = 0; i < std::min<qsizetype>(stamps.size(), MAX_FIELDS); ++i) {
            item.field_stamps.set(i, stamps[i]);
        }
    }
    const SQLite::Column hashes = st.getColumn(first + 6);
    const int count = hashes.isBlob() ? hashes.getBytes() / 8 : 0;
    // Only a whole number of 8-byte hashes that fits the array is taken. A blob of 20 bytes gives
    // count 2, and 2 * 8 is not 20, so the item is left without field hashes instead of with
    // half-read ones.
    if (count > 0 && count <= MAX_FIELDS && hashes.getBytes() == count * 8) {
        FieldHashes fields{};
        const auto* bytes = static_cast<const uchar*>(hashes.getBlob());
        for (int i = 0; i < count; ++i) {
            // The byte order is fixed, so the file reads the same on any machine, and the read
            // needs no alignment of the blob.
            fields[i] = qFromLittleEndian<qint64>(bytes + i * 8);
        }
        item.fields = fields;
    }
    return item;
}

namespace {

SyncItem item_of(SQLite::Statement& st)
{
    return item_from_columns(st, 0);
}

// The field stamps as stored: none when every field has the item's stamp.
std::optional<QString> stamps_text(const SyncItem& item)
{
    if (item.field_stamps.none()) {
        return std::nullopt;
    }
    QStringList parts;
    bool any = false;
    for (int i = 0; i < MAX_FIELDS; ++i) {
        const QString s = item.field_stamps.at(i);
        // A field that shares the item's stamp is stored as an empty piece, keeping its place in
        // the list. With item stamp S and field 1 at T, the text is a space, T, and a space for
        // each further field.
        parts << (s == item.stamp ? QString() : s);
        any = any || !parts.back().isEmpty();
    }
    if (!any) {
        return std::nullopt;
    }
    return parts.join(u' ');
}

// Fills the nine parameters shared by the INSERTs of put_item, update_item and add_item. Their
// column lists must keep this order.
void bind_item(SQLite::Statement& st, ItemKind kind, const SyncItem& item, bool dirty)
{
    st.bind(1, static_cast<int>(kind));
    st.bind(2, static_cast<int64_t>(item.row_id));
    bind_text(st, 3, item.uid);
    bind_text(st, 4, item.stamp);
    bind_text(st, 5, item.origin);
    st.bind(6, static_cast<int64_t>(item.hash));
    st.bind(7, dirty ? 1 : 0);
    bind_opt_text(st, 8, stamps_text(item));
    if (item.fields) {
        std::array<uchar, MAX_FIELDS * 8> bytes{};
        // Only the fields this kind has are stored, so the blob's length tells the reader how many
        // there are. field_count() must not exceed MAX_FIELDS, the size of the buffer.
        const int count = field_count(kind);
        for (int i = 0; i < count; ++i) {
            qToLittleEndian<qint64>((*item.fields)[i], bytes.data() + i * 8);
        }
        // The blob is copied by the bind, so the local buffer may go before the statement runs.
        st.bind(9, bytes.data(), count * 8);
    } else {
        st.bind(9);
    }
}

}  // namespace

SyncStore::SyncStore(Database& library, QString device)
    : _library(library), _db(connection_of(library)), _device(std::move(device))
{
}

// Defined here, where SQLite::Statement is a complete type, as destroying the cached statements
// requires.
SyncStore::~SyncStore() = default;

// Hands out the one cached statement for this SQL, compiled at first use. Asking for the same SQL
// again resets it, so a caller must not ask for it while still stepping through its rows.
SQLite::Statement& SyncStore::_prepared(const char* sql)
{
    auto& slot = _statements[sql];
    if (!slot) {
        slot = std::make_unique<SQLite::Statement>(_db, sql);
    } else {
        slot->reset();
        // A reset alone keeps the old values; cleared, a parameter left unbound is NULL and not
        // what the previous call bound.
        slot->clearBindings();
    }
    return *slot;
}

void SyncStore::ensure_tables()
{
    // IMMEDIATE takes the write lock before the columns are looked at, so two connections cannot
    // both find one missing and both add it. An exception on the way rolls everything back.
    SQLite::Transaction tx(_db, SQLite::TransactionBehavior::IMMEDIATE);
    for (const char* sql : SCHEMA) {
        _db.exec(sql);
    }
    for (const auto& [table, column, type] : ADDED_COLUMNS) {
        SQLite::Statement has(_db, "SELECT COUNT(*) FROM pragma_table_info(?) WHERE name=?;");
        has.bind(1, table);
        has.bind(2, column);
        if (has.executeStep() && has.getColumn(0).getInt() == 0) {
            // ALTER TABLE has no IF NOT EXISTS for columns, hence the count before it, and takes
            // no bound names, hence the joined text from the constants above. A NOT NULL column
            // needs its default, which existing rows then show: an older tombstone reads kept as
            // 0.
            _db.exec(std::string("ALTER TABLE ") + table + " ADD COLUMN " + column + " " + type + ";");
        }
    }
    tx.commit();
}

void SyncStore::load_clock(qint64 now_ms)
{
    _now_ms = now_ms;
    // With no clock stored yet, the empty text converts to 0 and the first stamp starts from the
    // current time.
    _clock = state(QStringLiteral("clock")).toULongLong();
    _saved_clock = _clock;
    // Most merges meet no tombstone at all; knowing so spares a look-up per record.
    _any_tombstone = _db.execAndGet("SELECT EXISTS(SELECT 1 FROM sync_tombstones);").getInt() != 0;
}

// The clock holds milliseconds above 16 bits of counter and always moves forward. At 1000 ms a
// clock of 0 becomes 65536000; a second stamp in the same millisecond gets 65536001, and one made
// after the system time was set back gets 65536002.
QString SyncStore::next_stamp(qint64 now_ms)
{
    const quint64 physical = static_cast<quint64>(std::max<qint64>(now_ms, 0)) << 16;
    _clock = std::max(_clock + 1, physical);
    return make_stamp(_clock, _device);
}

// Gives a stamp that sorts after `seen`, so that a change made on top of a seen version wins over
// it. An equal stamp is not enough and is moved on too.
QString SyncStore::stamp_after(const QString& seen, qint64 now_ms)
{
    QString stamp = next_stamp(now_ms);
    if (stamp <= seen) {
        // The clock itself stays: only this item runs ahead, as far as the stamp it has seen.
        stamp = make_stamp(stamp_clock(seen) + 1, _device);
    }
    return stamp;
}

// Draws the clock up to a stamp from elsewhere, so that later stamps here sort after it, but at
// most to one day past `now_ms`. A stamp three days ahead moves it by that one day only;
// stamp_after() deals with such an item. The clock is never lowered.
void SyncStore::observe(const QString& stamp, qint64 now_ms)
{
    const quint64 limit = static_cast<quint64>(std::max<qint64>(now_ms + DAY_MS, 0)) << 16;
    _clock = std::max(_clock, std::min(stamp_clock(stamp), limit));
}

void SyncStore::save_clock()
{
    // An exchange that made and met nothing newer writes nothing.
    if (_clock != _saved_clock) {
        set_state(QStringLiteral("clock"), QString::number(_clock));
        _saved_clock = _clock;
    }
}

QString SyncStore::state(const QString& key)
{
    SQLite::Statement& st = _prepared("SELECT value FROM sync_state WHERE key=?;");
    bind_text(st, 1, key);
    QString value = st.executeStep() ? QString::fromStdString(st.getColumn(0).getString()) : QString();
    // The value is copied out first, since a reset ends access to the row. Without the reset, a
    // SELECT stopped at a row would keep its read open on the connection.
    st.reset();
    return value;
}

void SyncStore::set_state(const QString& key, const QString& value)
{
    SQLite::Statement& st = _prepared("INSERT OR REPLACE INTO sync_state(key, value) VALUES (?, ?);");
    bind_text(st, 1, key);
    bind_text(st, 2, value);
    st.exec();
}

// The unique index on kind and uid allows one match at most.
std::optional<SyncItem> SyncStore::item_by_uid(ItemKind kind, const QString& uid)
{
    SQLite::Statement& st = _prepared("SELECT " ITEM_COLUMNS " FROM sync_items WHERE kind=? AND uid=?;");
    st.bind(1, static_cast<int>(kind));
    bind_text(st, 2, uid);
    auto item = st.executeStep() ? std::optional(item_of(st)) : std::nullopt;
    st.reset();
    return item;
}

std::optional<SyncItem> SyncStore::item_by_row(ItemKind kind, qint64 row_id)
{
    SQLite::Statement& st = _prepared("SELECT " ITEM_COLUMNS " FROM sync_items WHERE kind=? AND row_id=?;");
    st.bind(1, static_cast<int>(kind));
    st.bind(2, static_cast<int64_t>(row_id));
    auto item = st.executeStep() ? std::optional(item_of(st)) : std::nullopt;
    st.reset();
    return item;
}

QHash<qint64, SyncItem> SyncStore::all_items(ItemKind kind)
{
    SQLite::Statement& st = _prepared("SELECT " ITEM_COLUMNS " FROM sync_items WHERE kind=?;");
    st.bind(1, static_cast<int>(kind));
    QHash<qint64, SyncItem> items;
    while (st.executeStep()) {
        SyncItem item = item_of(st);
        items.insert(item.row_id, std::move(item));
    }
    st.reset();
    return items;
}

// Binds a uid to a row and sets the dirty mark exactly as given, so false clears it. If the uid
// sat on row 5 and is put on row 9, the entry of row 5 goes first; the unique index on kind and
// uid would otherwise refuse the second statement.
void SyncStore::put_item(ItemKind kind, const SyncItem& item, bool dirty)
{
    // The row's mapping replaces any other the id had (a row taken over by its survivor).
    SQLite::Statement& drop = _prepared("DELETE FROM sync_items WHERE kind=? AND uid=? AND row_id<>?;");
    drop.bind(1, static_cast<int>(kind));
    bind_text(drop, 2, item.uid);
    drop.bind(3, static_cast<int64_t>(item.row_id));
    drop.exec();
    // A link's wish for a category stays with its row.
    SQLite::Statement& st = _prepared(
        "INSERT INTO sync_items(kind, row_id, uid, stamp, origin, hash, dirty, fstamps, fhash) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(kind, row_id) DO UPDATE SET uid=excluded.uid, "
        "stamp=excluded.stamp, origin=excluded.origin, hash=excluded.hash, dirty=excluded.dirty, "
        "fstamps=excluded.fstamps, fhash=excluded.fhash;");
    bind_item(st, kind, item, dirty);
    st.exec();
}

// For a row already known, uid and origin stay as stored, and a set mark survives: max(1, 0) is 1.
// An unknown row is inserted whole, with `mark` as its dirty value.
void SyncStore::update_item(ItemKind kind, const SyncItem& item, bool mark)
{
    // The binding of a whole item; the update takes what changes and keeps the mark.
    SQLite::Statement& all = _prepared(
        "INSERT INTO sync_items(kind, row_id, uid, stamp, origin, hash, dirty, fstamps, fhash) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(kind, row_id) DO UPDATE SET stamp=excluded.stamp, "
        "hash=excluded.hash, fstamps=excluded.fstamps, fhash=excluded.fhash, "
        "dirty=max(dirty, excluded.dirty);");
    bind_item(all, kind, item, mark);
    all.exec();
}

// For rows and uids that have no entry yet: it spares the delete of put_item(), and an existing
// row or uid makes the insert throw.
void SyncStore::add_item(ItemKind kind, const SyncItem& item, bool dirty)
{
    SQLite::Statement& st = _prepared(
        "INSERT INTO sync_items(kind, row_id, uid, stamp, origin, hash, dirty, fstamps, fhash) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?);");
    bind_item(st, kind, item, dirty);
    st.exec();
}

// Takes a link's stored wish along and leaves no tombstone; a deletion that is to be remembered
// needs put_tombstone() as well.
void SyncStore::remove_item(ItemKind kind, qint64 row_id)
{
    SQLite::Statement& st = _prepared("DELETE FROM sync_items WHERE kind=? AND row_id=?;");
    st.bind(1, static_cast<int>(kind));
    st.bind(2, static_cast<int64_t>(row_id));
    st.exec();
}

std::optional<Tombstone> SyncStore::tombstone(ItemKind kind, const QString& uid)
{
    if (!_any_tombstone) {
        return std::nullopt;
    }
    SQLite::Statement& st = _prepared("SELECT stamp, survivor FROM sync_tombstones WHERE kind=? AND uid=?;");
    st.bind(1, static_cast<int>(kind));
    bind_text(st, 2, uid);
    if (!st.executeStep()) {
        // No reset needed: the statement has run to its end.
        return std::nullopt;
    }
    // An empty survivor means a plain deletion; otherwise the uid was merged into the one named.
    Tombstone out{QString::fromStdString(st.getColumn(0).getString()),
                  st.getColumn(1).isNull() ? QString() : QString::fromStdString(st.getColumn(1).getString())};
    st.reset();
    return out;
}

// Replaces an earlier tombstone of the uid whatever its stamp, so comparing stamps is up to the
// caller.
void SyncStore::put_tombstone(ItemKind kind, const QString& uid, const Tombstone& tombstone, bool dirty)
{
    // Set at once, or look-ups later in the same exchange would still skip the table.
    _any_tombstone = true;
    SQLite::Statement& st = _prepared(
        "INSERT OR REPLACE INTO sync_tombstones(kind, uid, stamp, survivor, dirty, kept) "
        "VALUES (?, ?, ?, ?, ?, ?);");
    st.bind(1, static_cast<int>(kind));
    bind_text(st, 2, uid);
    bind_text(st, 3, tombstone.stamp);
    bind_opt_text(st, 4, tombstone.survivor.isEmpty() ? std::nullopt : std::optional(tombstone.survivor));
    st.bind(5, dirty ? 1 : 0);
    // The time given to load_clock(), not the stamp's: prune_tombstones() counts the age from
    // here, and putting a tombstone again starts it anew.
    st.bind(6, static_cast<int64_t>(_now_ms));
    st.exec();
}

// Aliases stay, so canonical() can still lead an old uid to its survivor. _any_tombstone stays set
// even if the table is now empty, which costs only look-ups.
void SyncStore::remove_tombstone(ItemKind kind, const QString& uid)
{
    SQLite::Statement& st =
        _prepared("DELETE FROM sync_tombstones WHERE kind=? AND uid=? AND survivor IS NULL;");
    st.bind(1, static_cast<int>(kind));
    bind_text(st, 2, uid);
    st.exec();
}

// Follows merges to the uid that remains: with c merged into b and b into a, c gives a. A uid
// without a tombstone, or one plainly deleted, comes back as it is.
QString SyncStore::canonical(ItemKind kind, QString uid)
{
    // Aliases point to smaller ids, so the walk ends; the bound guards a damaged table.
    for (int step = 0; step < 64; ++step) {
        const auto t = tombstone(kind, uid);
        if (!t || t->survivor.isEmpty() || !(t->survivor < uid)) {
            break;
        }
        uid = t->survivor;
    }
    return uid;
}

// Forgets plain deletions older than the bound. Aliases are kept, and so are tombstones still
// marked dirty.
void SyncStore::prune_tombstones(qint64 older_than_ms)
{
    // The clock value as 16 hex digits, padded with zeros so that comparing text orders like
    // comparing numbers: 1000 ms gives 0000000003e80000. A negative time counts as 0.
    const QString bound = QStringLiteral("%1").arg(
        static_cast<quint64>(std::max<qint64>(older_than_ms, 0)) << 16, 16, 16, QLatin1Char('0'));
    // By when the deletion arrived here, so one stamped in the far future expires too; tombstones
    // of older versions by their stamp.
    SQLite::Statement& st = _prepared(
        "DELETE FROM sync_tombstones WHERE survivor IS NULL AND dirty=0 AND "
        "CASE WHEN kept > 0 THEN kept < ? ELSE stamp < ? END;");
    st.bind(1, static_cast<int64_t>(older_than_ms));
    bind_text(st, 2, bound);
    st.exec();
}

std::pair<qint64, QString> SyncStore::progress(const QString& device)
{
    SQLite::Statement& st = _prepared("SELECT seq, checksum FROM sync_peers WHERE device=?;");
    bind_text(st, 1, device);
    if (!st.executeStep()) {
        // An unknown device reads as sequence 0 with no checksum.
        return {0, QString()};
    }
    std::pair<qint64, QString> out{st.getColumn(0).getInt64(),
                                   QString::fromStdString(st.getColumn(1).getString())};
    st.reset();
    return out;
}

// Overwrites what was stored, also with a lower sequence.
void SyncStore::set_progress(const QString& device, qint64 seq, const QString& checksum)
{
    SQLite::Statement& st =
        _prepared("INSERT OR REPLACE INTO sync_peers(device, seq, checksum) VALUES (?, ?, ?);");
    bind_text(st, 1, device);
    st.bind(2, static_cast<int64_t>(seq));
    bind_text(st, 3, checksum);
    st.exec();
}

// The checksum is part of the key, so a file that returns under the same name with other content
// counts as not seen.
bool SyncStore::seen(const QString& device, const QString& name, const QString& checksum)
{
    SQLite::Statement& st = _prepared("SELECT 1 FROM sync_seen WHERE device=? AND name=? AND checksum=?;");
    bind_text(st, 1, device);
    bind_text(st, 2, name);
    bind_text(st, 3, checksum);
    const bool found = st.executeStep();
    st.reset();
    return found;
}

void SyncStore::mark_seen(const QString& device, const QString& name, const QString& checksum)
{
    SQLite::Statement& st =
        _prepared("INSERT OR IGNORE INTO sync_seen(device, name, checksum) VALUES (?, ?, ?);");
    bind_text(st, 1, device);
    bind_text(st, 2, name);
    bind_text(st, 3, checksum);
    st.exec();
}

// Stores the uid of the category a link waits for; an empty uid clears it. This is an update only:
// a link without an item entry gets nothing stored, so its item has to be put first. The kind
// number is written out here and in wants(), and must match ItemKind.
void SyncStore::set_want(qint64 link_row, const QString& category_uid)
{
    SQLite::Statement& st = _prepared("UPDATE sync_items SET want=? WHERE kind=1 AND row_id=?;");
    bind_opt_text(st, 1, category_uid.isEmpty() ? std::nullopt : std::optional(category_uid));
    st.bind(2, static_cast<int64_t>(link_row));
    st.exec();
}

std::vector<std::pair<qint64, QString>> SyncStore::wants()
{
    SQLite::Statement& st =
        _prepared("SELECT row_id, want FROM sync_items WHERE want IS NOT NULL AND kind=1;");
    // Collected before returning, so the caller may call set_want() while going through the list.
    std::vector<std::pair<qint64, QString>> out;
    while (st.executeStep()) {
        out.emplace_back(st.getColumn(0).getInt64(), QString::fromStdString(st.getColumn(1).getString()));
    }
    st.reset();
    return out;
}

// Empty when no name is stored for the path.
QString SyncStore::picture_name(const QString& image_path)
{
    SQLite::Statement& st = _prepared("SELECT name FROM sync_pictures WHERE path=?;");
    bind_text(st, 1, image_path);
    QString value = st.executeStep() ? QString::fromStdString(st.getColumn(0).getString()) : QString();
    st.reset();
    return value;
}

// One name per path, the latest replacing the earlier; several paths may share a name.
void SyncStore::set_picture_name(const QString& image_path, const QString& name)
{
    SQLite::Statement& st = _prepared("INSERT OR REPLACE INTO sync_pictures(path, name) VALUES (?, ?);");
    bind_text(st, 1, image_path);
    bind_text(st, 2, name);
    st.exec();
}

}  // namespace pellio::sync
