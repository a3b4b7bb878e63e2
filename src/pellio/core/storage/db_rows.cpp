// The database's batch and exact-row functions: the bookmark import's one transaction, the rows
// as stored with their ids and times, which taking a change back writes again, and the single rows
// sync reads and writes inside its own transactions.

#include "pellio/core/foundation/timestamp.h"
#include "pellio/core/storage/db.h"
#include "pellio/core/storage/sql_support.h"

#include <QHash>
#include <algorithm>
#include <memory>
#include <string>
#include <utility>

namespace pellio {

using namespace sql;

namespace {

// How many links a batch adds between two progress reports.
constexpr qint64 PROGRESS_STEP = 250;

// Built once at load. The same column lists feed the upserts and the selects, so a row read and a
// row written back cover the same columns. The text of each constant is also its key in the
// `_prepared` cache.
const std::string CATEGORY_UPSERT = upsert_sql("categories", CATEGORY_COLUMNS);
const std::string LINK_UPSERT = upsert_sql("links", LINK_COLUMNS);
const std::string NOTE_UPSERT = upsert_sql("notes", NOTE_COLUMNS);
const std::string CATEGORY_BY_ID = select_sql("categories", CATEGORY_COLUMNS, "WHERE id=?;");
const std::string LINK_BY_ID = select_sql("links", LINK_COLUMNS, "WHERE id=?;");
// One id is asked for as a run of length one, BETWEEN 7 AND 7. The order by id, with the runs
// ascending too, keeps the links of `read_rows` sorted across runs.
const std::string LINKS_BETWEEN = select_sql("links", LINK_COLUMNS, "WHERE id BETWEEN ? AND ? ORDER BY id;");
const std::string LINKS_IN_CATEGORY = select_sql("links", LINK_COLUMNS, "WHERE category_id=? ORDER BY id;");
const std::string NOTE_BY_ID = select_sql("notes", NOTE_COLUMNS, "WHERE id=?;");

// One statement serves the whole list. It is reset after each row because SQLite refuses new
// bindings on a statement that has been stepped and not reset. It opens no transaction of its own:
// `write_rows` calls it inside one.
template <typename Row>
void put_rows(SQLite::Database& db, const std::string& sql, const std::vector<Row>& rows)
{
    Query st(db, sql.c_str());
    for (const Row& row : rows) {
        bind_row(st.handle(), row);
        st.step();
        st.reset();
    }
}

// One row by id, decoded by `decode`. The statement is reset at once: a cached statement left
// on a row would hold its read open, and later reads would not see other connections' writes.
template <typename Decode>
auto one_row(Query& st, qint64 id, Decode decode) -> std::optional<decltype(decode(nullptr))>
{
    // The statement must arrive reset, as `_prepared` hands it out, for the binding to be
    // accepted. `decode(nullptr)` in the types is never run; it only names what the decoder
    // returns.
    sqlite3_bind_int64(st.handle(), 1, id);
    std::optional<decltype(decode(nullptr))> row;
    if (st.step()) {
        // Decoded before the reset below, since the column values are gone once the statement is
        // reset.
        row = decode(st.handle());
    }
    st.reset();
    return row;
}

// The ids as runs of consecutive values, ascending: an import's links are one run, so taking it
// back is a few range statements instead of one per row.
std::vector<std::pair<qint64, qint64>> id_runs(std::vector<qint64> ids)
{
    // Sorting and dropping duplicates first means each id either extends the last run by one or
    // starts a new one. For 7, 3, 4, 4, 5 the list becomes 3, 4, 5, 7 and the runs are (3, 5) and
    // (7, 7). An empty list gives no runs.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    std::vector<std::pair<qint64, qint64>> runs;
    for (const qint64 id : ids) {
        if (!runs.empty() && runs.back().second + 1 == id) {
            runs.back().second = id;
        } else {
            runs.emplace_back(id, id);
        }
    }
    return runs;
}

// `sql` takes the first and last id of a run.
void delete_ids(SQLite::Database& db, const char* sql, const std::vector<qint64>& ids)
{
    // A run holds only ids that were in the list, without gaps, so the range cannot reach a row
    // the caller did not name. Ids with no row are simply not matched.
    SQLite::Statement st(db, sql);
    for (const auto& [first, last] : id_runs(ids)) {
        st.bind(1, static_cast<int64_t>(first));
        st.bind(2, static_cast<int64_t>(last));
        st.exec();
        st.reset();
    }
}

}  // namespace

// An exception from `plan`, `progress` or a statement leaves through `write_tx`, and `added` goes
// with it, so the caller gets ids only for rows that were stored.
AddedRows Database::add_links_batch(const std::function<std::vector<NewLink>()>& plan,
                                    const std::function<void(qint64 done, qint64 total)>& progress)
{
    SQLite::Database& db = _conn();
    AddedRows added;
    // The writer's lock from the start: what the plan reads stays true until the commit.
    write_tx(
        db,
        [&] {
            // Runs with the write lock already held, so other connections cannot write while the
            // plan is worked out. A long plan keeps them waiting.
            const std::vector<NewLink> links = plan();
            const auto total = static_cast<qint64>(links.size());
            if (progress) {
                progress(0, total);
            }
            // One time for the categories created here; the links carry their own `created_at`
            // from the plan.
            const QString now = now_iso();
            // Name to id for the categories already stored, read inside the transaction. New ones
            // are added as they are made, so a second link naming the same new category finds it
            // here and does not insert it again.
            QHash<QString, qint64> categories;
            for (const CategoryRow& row : list_categories()) {
                categories.insert(row.name, row.id);
            }
            SQLite::Statement add_category(db, "INSERT INTO categories(name, created_at) VALUES (?, ?);");
            SQLite::Statement add_link(
                db,
                "INSERT INTO links(title, url, category_id, image_path, created_at) VALUES (?, ?, ?, ?, ?);");
            qint64 done = 0;
            for (const NewLink& link : links) {
                std::optional<qint64> category_id;
                // A link with no category, or with an empty name, keeps `category_id` unset and is
                // stored without one.
                if (link.category && !link.category->isEmpty()) {
                    auto it = categories.constFind(*link.category);
                    if (it == categories.constEnd()) {
                        bind_text(add_category, 1, *link.category);
                        bind_text(add_category, 2, now);
                        add_category.exec();
                        add_category.reset();
                        // The rowid must be read right after the category's insert: the link
                        // insert further down changes it.
                        it = categories.insert(*link.category, db.getLastInsertRowid());
                        added.category_ids.push_back(*it);
                    }
                    category_id = *it;
                }
                bind_text(add_link, 1, link.title);
                bind_text(add_link, 2, link.url);
                bind_opt_id(add_link, 3, category_id);
                bind_opt_text(add_link, 4, link.image_path);
                bind_text(add_link, 5, link.created_at);
                add_link.exec();
                add_link.reset();
                added.link_ids.push_back(db.getLastInsertRowid());
                ++done;
                // For 600 links the reports are 0, 250, 500 and 600. For 500 the last step and the
                // end coincide and are told once. With no links only the opening (0, 0) is sent.
                if (progress && (done % PROGRESS_STEP == 0 || done == total)) {
                    progress(done, total);
                }
            }
        },
        SQLite::TransactionBehavior::IMMEDIATE);
    return added;
}

// The cache is keyed by the SQL text, so two uses of the same text share one statement: a second
// call resets the first, even halfway through its rows. Finish reading before asking for the same
// text again.
Query& Database::_prepared(const std::string& sql)
{
    // Asked for first, so a closed connection fails here before the cache is touched.
    SQLite::Database& db = _conn();
    auto& slot = _statements[sql];
    // An empty slot is either new or left by a preparation that threw, so a failed statement is
    // prepared again on the next call. The statement lives behind a pointer, and references to it
    // survive the map growing.
    if (!slot) {
        slot = std::make_unique<Query>(db, sql.c_str());
    } else {
        slot->reset();
    }
    return *slot;
}

std::optional<LinkRecord> Database::link_record(qint64 link_id)
{
    return one_row(_prepared(LINK_BY_ID), link_id, link_record_of);
}

std::optional<CategoryRecord> Database::category_record(qint64 category_id)
{
    return one_row(_prepared(CATEGORY_BY_ID), category_id, category_record_of);
}

std::optional<NoteRow> Database::get_note(qint64 note_id)
{
    return one_row(_prepared(NOTE_BY_ID), note_id, note_row_of);
}

// Categories and notes come back in the order asked, links sorted by id with duplicates dropped.
// Ids without a row leave no gap or marker.
RowSet Database::read_rows(const RowIds& ids)
{
    RowSet rows;
    for (const qint64 id : ids.categories) {
        if (auto row = category_record(id)) {
            rows.categories.push_back(std::move(*row));
        }
    }
    Query& st = _prepared(LINKS_BETWEEN);
    sqlite3_stmt* h = st.handle();
    rows.links.reserve(ids.links.size());
    for (const auto& [first, last] : id_runs(ids.links)) {
        // The previous run ended the statement, and it has to be reset before it takes the next
        // range.
        sqlite3_reset(h);
        sqlite3_bind_int64(h, 1, first);
        sqlite3_bind_int64(h, 2, last);
        while (st.step()) {
            rows.links.push_back(link_record_of(h));
        }
    }
    for (const qint64 id : ids.notes) {
        if (auto note = get_note(id)) {
            rows.notes.push_back(std::move(*note));
        }
    }
    return rows;
}

// Stepping to the end finishes the read, so the cached statement holds nothing open afterwards,
// unlike a single-row read that stops on its row.
std::vector<LinkRecord> Database::link_records_in_category(qint64 category_id)
{
    Query& st = _prepared(LINKS_IN_CATEGORY);
    sqlite3_bind_int64(st.handle(), 1, category_id);
    std::vector<LinkRecord> rows;
    while (st.step()) {
        rows.push_back(link_record_of(st.handle()));
    }
    return rows;
}

// Each select is a read of its own; a caller that needs all three lists from one moment holds a
// transaction around the call. The statements are local, and the blocks finalize the first two
// before the next begins.
RowSet Database::all_records()
{
    RowSet rows;
    {
        Query st(_conn(), select_sql("categories", CATEGORY_COLUMNS, "ORDER BY id;").c_str());
        while (st.step()) {
            rows.categories.push_back(category_record_of(st.handle()));
        }
    }
    {
        Query st(_conn(), select_sql("links", LINK_COLUMNS, "ORDER BY id;").c_str());
        while (st.step()) {
            rows.links.push_back(link_record_of(st.handle()));
        }
    }
    Query st(_conn(), select_sql("notes", NOTE_COLUMNS, "ORDER BY id;").c_str());
    while (st.step()) {
        rows.notes.push_back(note_row_of(st.handle()));
    }
    return rows;
}

std::optional<qint64> Database::category_id_named(const QString& name)
{
    Query& st = _prepared("SELECT id FROM categories WHERE name=?;");
    bind_raw_text(st.handle(), 1, name);
    std::optional<qint64> id;
    if (st.step()) {
        id = sqlite3_column_int64(st.handle(), 0);
    }
    // Only the first row is taken, so the statement may still be standing on it; the reset ends
    // its read.
    st.reset();
    return id;
}

// Defined in this source and used by the `put_record` overloads below, which pick the upsert that
// matches the row type.
template <typename Row>
qint64 Database::_put(const std::string& sql, const Row& row)
{
    Query& st = _prepared(sql);
    bind_row(st.handle(), row);
    st.step();
    // A given id is returned as it is, because overwriting a row in place does not move SQLite's
    // last insert rowid. Row 42 returns 42; a row with id 0 returns the id SQLite just gave it.
    return row.id != 0 ? row.id : _conn().getLastInsertRowid();
}

qint64 Database::put_record(const CategoryRecord& row)
{
    return _put(CATEGORY_UPSERT, row);
}

qint64 Database::put_record(const LinkRecord& row)
{
    return _put(LINK_UPSERT, row);
}

qint64 Database::put_record(const NoteRow& row)
{
    return _put(NOTE_UPSERT, row);
}

void Database::delete_records(const RowIds& ids)
{
    // Links first: a category deleted before them would first set their category to none.
    const std::pair<const char*, const std::vector<qint64>*> tables[] = {
        {"DELETE FROM links WHERE id=?;", &ids.links},
        {"DELETE FROM categories WHERE id=?;", &ids.categories},
        {"DELETE FROM notes WHERE id=?;", &ids.notes}};
    for (const auto& [sql, list] : tables) {
        for (const qint64 id : *list) {
            // Fetched again for each id because `_prepared` also resets it, which makes it ready
            // for the next binding.
            Query& st = _prepared(sql);
            sqlite3_bind_int64(st.handle(), 1, id);
            st.step();
        }
    }
}

// The ids are collected before returning, so the caller can move or delete those links while going
// through them. Their order is not fixed.
std::vector<qint64> Database::link_ids_in_category(qint64 category_id)
{
    Query& st = _prepared("SELECT id FROM links WHERE category_id=?;");
    sqlite3_bind_int64(st.handle(), 1, category_id);
    std::vector<qint64> ids;
    while (st.step()) {
        ids.push_back(sqlite3_column_int64(st.handle(), 0));
    }
    return ids;
}

void Database::move_links(qint64 from_category, qint64 to_category)
{
    Query& st = _prepared("UPDATE links SET category_id=? WHERE category_id=?;");
    // The placeholders run opposite to the parameters: the first is the new category, the second
    // the one being left.
    sqlite3_bind_int64(st.handle(), 1, to_category);
    sqlite3_bind_int64(st.handle(), 2, from_category);
    st.step();
}

std::vector<std::pair<qint64, QString>> Database::link_addresses()
{
    Query st(_conn(), "SELECT id, url FROM links;");
    std::vector<std::pair<qint64, QString>> out;
    while (st.step()) {
        out.emplace_back(sqlite3_column_int64(st.handle(), 0), text_of(st.handle(), 1));
    }
    return out;
}

// Removal comes before writing, so an id in both `remove` and `put` ends up as the row in `put`.
void Database::write_rows(const RowIds& remove, const RowSet& put)
{
    SQLite::Database& db = _conn();
    write_tx(
        db,
        [&] {
            // Links first: a category deleted before them would first set their category to none.
            delete_ids(db, "DELETE FROM links WHERE id BETWEEN ? AND ?;", remove.links);
            delete_ids(db, "DELETE FROM categories WHERE id BETWEEN ? AND ?;", remove.categories);
            delete_ids(db, "DELETE FROM notes WHERE id BETWEEN ? AND ?;", remove.notes);
            // Categories go in before links, so a link's `category_id` finds its row already
            // there.
            put_rows(db, CATEGORY_UPSERT, put.categories);
            put_rows(db, LINK_UPSERT, put.links);
            put_rows(db, NOTE_UPSERT, put.notes);
        },
        SQLite::TransactionBehavior::IMMEDIATE);
}

// The number means something only against an earlier one from this same connection; compare for
// difference, not for size.
qint64 Database::data_version()
{
    Query st(_conn(), "PRAGMA data_version;");
    return st.step() ? sqlite3_column_int64(st.handle(), 0) : 0;
}

}  // namespace pellio
