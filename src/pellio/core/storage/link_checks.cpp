/*
 * Keeps the results of link checks and the hosts where no icon was found, in two side tables of
 * the library file. The tables have to be created before the store is used. Writes go through
 * `write_tx`; saving checks and remembering a miss also relax the disk sync for their duration.
 * Checks are read back through `_read`, which joins them to the links by id and address, so a
 * result stops counting once its link is deleted or given another address.
 */
#include "pellio/core/storage/link_checks.h"

#include "pellio/core/foundation/timestamp.h"
#include "pellio/core/storage/db.h"
#include "pellio/core/storage/db_connection.h"
#include "pellio/core/storage/sql_support.h"

#include <string>

namespace pellio {

using namespace sql;

namespace {

// No foreign key: a check is a note about a link, dropped with it by save() and never in the way of
// the link's own rows being written back by undo.
const char* const CREATE_LINK_CHECKS =
    "CREATE TABLE IF NOT EXISTS link_checks ("
    "link_id INTEGER PRIMARY KEY, "
    "url TEXT NOT NULL, "
    "status TEXT NOT NULL, "
    "http_status INTEGER NOT NULL DEFAULT 0, "
    "new_url TEXT NULL, "
    "detail TEXT NULL, "
    "checked_at TEXT NOT NULL);";

const char* const CREATE_ICON_MISSES =
    "CREATE TABLE IF NOT EXISTS icon_misses ("
    "host TEXT PRIMARY KEY, "
    "missed_at TEXT NOT NULL);";

// Has to name each table `create_link_care_tables` makes, or a missing one goes unnoticed by
// `link_care_tables_missing`.
const char* const TABLES[] = {"link_checks", "icon_misses"};

// Check results and icon misses are remade by the next run: their commits need not wait for the disk
// (in WAL mode the file stays whole either way). The connection's own setting is back on the way
// out, so the library's writes keep waiting for it.
class RelaxedSync {
public:
    // The old setting is read before the body changes it. SQLite reports it as a number, such as 2
    // for FULL, and the destructor writes that number back.
    explicit RelaxedSync(SQLite::Database& db)
        : _db(db), _previous(db.execAndGet("PRAGMA synchronous;").getInt())
    {
        _db.exec("PRAGMA synchronous=NORMAL;");
    }
    ~RelaxedSync()
    {
        // An exception leaving a destructor would end the program.
        try {
            _db.exec("PRAGMA synchronous=" + std::to_string(_previous) + ";");
        } catch (...) {
            // A connection that cannot take a pragma fails its next write anyway.
        }
    }
    RelaxedSync(const RelaxedSync&) = delete;
    RelaxedSync& operator=(const RelaxedSync&) = delete;

private:
    SQLite::Database& _db;
    int _previous;
};

// 14:30 at +02:00 becomes 12:30:00Z. Whole seconds and the fixed form are what let
// `icon_misses_since` compare times as text.
QString utc_text(const QDateTime& when)
{
    return when.toUTC().toString(Qt::ISODate);
}

}  // namespace

void create_link_care_tables(SQLite::Database& db)
{
    db.exec(CREATE_LINK_CHECKS);
    db.exec(CREATE_ICON_MISSES);
}

bool link_care_tables_missing(SQLite::Database& db)
{
    // True as soon as one table is absent. The count gives a row even when nothing matches, with 0
    // in it.
    for (const char* table : TABLES) {
        SQLite::Statement st(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?;");
        st.bind(1, table);
        if (st.executeStep() && st.getColumn(0).getInt() == 0) {
            return true;
        }
    }
    return false;
}

void LinkCheckStore::save(const std::vector<LinkCheck>& checks)
{
    SQLite::Database& db = connection_of(_db);
    // Declared before the transaction and destroyed after its commit: SQLite does not change this
    // setting inside a transaction.
    const RelaxedSync relaxed(db);
    write_tx(db, [&] {
        // The select yields a row only while the link exists, so a link deleted during its check
        // gets no result. `link_id` is the primary key, so a newer check replaces the older one.
        SQLite::Statement st(db,
                             "INSERT OR REPLACE INTO link_checks(link_id, url, status, http_status, new_url, "
                             "detail, checked_at) SELECT ?, ?, ?, ?, ?, ?, ? WHERE EXISTS "
                             "(SELECT 1 FROM links WHERE id = ?);");
        const QString now = now_iso();
        for (const LinkCheck& c : checks) {
            st.reset();
            st.bind(1, static_cast<int64_t>(c.link_id));
            bind_text(st, 2, c.url);
            bind_text(st, 3, link_status_text(c.status));
            st.bind(4, c.http_status);
            // Empty text is stored as NULL, which `moved()` relies on to leave out results without
            // a new address.
            bind_opt_text(st, 5, c.new_url.isEmpty() ? std::nullopt : std::optional<QString>(c.new_url));
            bind_opt_text(st, 6, c.detail.isEmpty() ? std::nullopt : std::optional<QString>(c.detail));
            bind_text(st, 7, c.checked_at.isEmpty() ? now : c.checked_at);
            // The id is bound twice: first as the value to store, here for the existence test.
            st.bind(8, static_cast<int64_t>(c.link_id));
            st.exec();
        }
        // Also clears results of links deleted since earlier saves, even when `checks` is empty.
        db.exec("DELETE FROM link_checks WHERE link_id NOT IN (SELECT id FROM links);");
    });
}

// `where` is a piece of SQL. It must hold one placeholder when `link_id` is given and none when it
// is 0, since 0 binds nothing.
std::vector<LinkCheck> LinkCheckStore::_read(const char* where, qint64 link_id)
{
    const std::string sql = std::string(
                                "SELECT c.link_id, c.url, c.status, c.http_status, c.new_url, c.detail, "
                                "c.checked_at FROM link_checks c JOIN links l ON l.id = c.link_id "
                                "AND l.url = c.url WHERE ") +
                            where + " ORDER BY c.link_id;";
    SQLite::Statement st(connection_of(_db), sql);
    if (link_id != 0) {
        st.bind(1, static_cast<int64_t>(link_id));
    }
    std::vector<LinkCheck> out;
    while (st.executeStep()) {
        LinkCheck& c = out.emplace_back();
        c.link_id = st.getColumn(0).getInt64();
        c.url = QString::fromStdString(st.getColumn(1).getString());
        c.status = parse_link_status(QString::fromStdString(st.getColumn(2).getString()));
        c.http_status = st.getColumn(3).getInt();
        // A NULL column reads as an empty string, the reverse of what `save` does.
        c.new_url = QString::fromStdString(st.getColumn(4).getString());
        c.detail = QString::fromStdString(st.getColumn(5).getString());
        c.checked_at = QString::fromStdString(st.getColumn(6).getString());
    }
    return out;
}

QSet<qint64> LinkCheckStore::broken_ids()
{
    QSet<qint64> ids;
    for (const LinkCheck& c : _read("c.status = 'broken'")) {
        ids.insert(c.link_id);
    }
    return ids;
}

std::vector<LinkCheck> LinkCheckStore::moved()
{
    return _read("c.status = 'moved' AND c.new_url IS NOT NULL");
}

std::optional<LinkCheck> LinkCheckStore::check_of(qint64 link_id)
{
    // At most one row can match. An id of 0 leaves the placeholder NULL, which equals nothing, so
    // the answer is empty.
    std::vector<LinkCheck> found = _read("c.link_id = ?", link_id);
    if (found.empty()) {
        return std::nullopt;
    }
    return found.front();
}

void LinkCheckStore::remember_icon_miss(const QString& host, const QDateTime& when)
{
    SQLite::Database& db = connection_of(_db);
    const RelaxedSync relaxed(db);
    write_tx(db, [&] {
        // One row per host: a repeated miss moves its time forward to `when`.
        SQLite::Statement st(db, "INSERT OR REPLACE INTO icon_misses(host, missed_at) VALUES (?, ?);");
        bind_text(st, 1, host);
        bind_text(st, 2, utc_text(when));
        st.exec();
    });
}

// Keeps the connection's own sync setting. A host that was not remembered deletes nothing.
void LinkCheckStore::forget_icon_miss(const QString& host)
{
    SQLite::Database& db = connection_of(_db);
    write_tx(db, [&] {
        SQLite::Statement st(db, "DELETE FROM icon_misses WHERE host = ?;");
        bind_text(st, 1, host);
        st.exec();
    });
}

// A miss at exactly `since` is included, counted in whole seconds.
QSet<QString> LinkCheckStore::icon_misses_since(const QDateTime& since)
{
    // The times are all UTC in one format, so they compare as text.
    SQLite::Statement st(connection_of(_db), "SELECT host FROM icon_misses WHERE missed_at >= ?;");
    bind_text(st, 1, utc_text(since));
    QSet<QString> hosts;
    while (st.executeStep()) {
        hosts.insert(QString::fromStdString(st.getColumn(0).getString()));
    }
    return hosts;
}

}  // namespace pellio
