// The database's batch and exact-row functions: the bookmark import's one transaction, and the
// rows as stored with their ids and times, which taking a change back writes again.

#include "pellio/core/foundation/timestamp.h"
#include "pellio/core/storage/db.h"
#include "pellio/core/storage/sql_support.h"

#include <QHash>
#include <algorithm>
#include <string>
#include <utility>

namespace pellio {

using namespace sql;

namespace {

// How many links a batch adds between two progress reports.
constexpr qint64 PROGRESS_STEP = 250;

const char* const LINK_RECORD_COLUMNS =
    "SELECT id, title, url, category_id, image_path, created_at FROM links ";

LinkRecord link_record_of(sqlite3_stmt* h)
{
    LinkRecord row;
    row.id = sqlite3_column_int64(h, 0);
    row.title = text_of(h, 1);
    row.url = text_of(h, 2);
    row.category_id = opt_id_of(h, 3);
    row.image_path = opt_text_of(h, 4);
    row.created_at = text_of(h, 5);
    return row;
}

// The ids as runs of consecutive values, ascending: an import's links are one run, so taking it
// back is a few range statements instead of one per row.
std::vector<std::pair<qint64, qint64>> id_runs(std::vector<qint64> ids)
{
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
    SQLite::Statement st(db, sql);
    for (const auto& [first, last] : id_runs(ids)) {
        st.bind(1, static_cast<int64_t>(first));
        st.bind(2, static_cast<int64_t>(last));
        st.exec();
        st.reset();
    }
}

// Upserts, never replaces: replacing a category would first delete it, and its links would lose
// their category through the foreign key.
void put_categories(SQLite::Database& db, const std::vector<CategoryRecord>& rows)
{
    SQLite::Statement st(db,
                         "INSERT INTO categories(id, name, created_at) VALUES (?, ?, ?) "
                         "ON CONFLICT(id) DO UPDATE SET name=excluded.name, created_at=excluded.created_at;");
    for (const CategoryRecord& row : rows) {
        st.bind(1, static_cast<int64_t>(row.id));
        bind_text(st, 2, row.name);
        bind_text(st, 3, row.created_at);
        st.exec();
        st.reset();
    }
}

void put_links(SQLite::Database& db, const std::vector<LinkRecord>& rows)
{
    SQLite::Statement st(
        db,
        "INSERT INTO links(id, title, url, category_id, image_path, created_at) VALUES (?, ?, ?, ?, ?, ?) "
        "ON CONFLICT(id) DO UPDATE SET title=excluded.title, url=excluded.url, "
        "category_id=excluded.category_id, image_path=excluded.image_path, created_at=excluded.created_at;");
    for (const LinkRecord& row : rows) {
        st.bind(1, static_cast<int64_t>(row.id));
        bind_text(st, 2, row.title);
        bind_text(st, 3, row.url);
        bind_opt_id(st, 4, row.category_id);
        bind_opt_text(st, 5, row.image_path);
        bind_text(st, 6, row.created_at);
        st.exec();
        st.reset();
    }
}

void put_notes(SQLite::Database& db, const std::vector<NoteRow>& rows)
{
    SQLite::Statement st(
        db,
        "INSERT INTO notes(id, content, color, pinned, pos_x, pos_y, created_at, updated_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(id) DO UPDATE SET content=excluded.content, "
        "color=excluded.color, pinned=excluded.pinned, pos_x=excluded.pos_x, pos_y=excluded.pos_y, "
        "created_at=excluded.created_at, updated_at=excluded.updated_at;");
    for (const NoteRow& row : rows) {
        st.bind(1, static_cast<int64_t>(row.id));
        bind_text(st, 2, row.content);
        bind_text(st, 3, row.color);
        st.bind(4, row.pinned);
        st.bind(5, row.pos_x);
        st.bind(6, row.pos_y);
        bind_text(st, 7, row.created_at);
        bind_text(st, 8, row.updated_at);
        st.exec();
        st.reset();
    }
}

}  // namespace

AddedRows Database::add_links_batch(const std::function<std::vector<NewLink>()>& plan,
                                    const std::function<void(qint64 done, qint64 total)>& progress)
{
    SQLite::Database& db = _conn();
    AddedRows added;
    // The writer's lock from the start: what the plan reads stays true until the commit.
    write_tx(
        db,
        [&] {
            const std::vector<NewLink> links = plan();
            const auto total = static_cast<qint64>(links.size());
            if (progress) {
                progress(0, total);
            }
            const QString now = now_iso();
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
                if (link.category && !link.category->isEmpty()) {
                    auto it = categories.constFind(*link.category);
                    if (it == categories.constEnd()) {
                        bind_text(add_category, 1, *link.category);
                        bind_text(add_category, 2, now);
                        add_category.exec();
                        add_category.reset();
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
                if (progress && (done % PROGRESS_STEP == 0 || done == total)) {
                    progress(done, total);
                }
            }
        },
        SQLite::TransactionBehavior::IMMEDIATE);
    return added;
}

std::optional<LinkRecord> Database::link_record(qint64 link_id)
{
    RowSet rows = read_rows(RowIds{{}, {link_id}, {}});
    if (rows.links.empty()) {
        return std::nullopt;
    }
    return std::move(rows.links.front());
}

RowSet Database::read_rows(const RowIds& ids)
{
    RowSet rows;
    {
        Query st(_conn(), "SELECT id, name, created_at FROM categories WHERE id=?;");
        sqlite3_stmt* h = st.handle();
        for (const qint64 id : ids.categories) {
            sqlite3_reset(h);
            sqlite3_bind_int64(h, 1, id);
            if (st.step()) {
                rows.categories.push_back(
                    CategoryRecord{sqlite3_column_int64(h, 0), text_of(h, 1), text_of(h, 2)});
            }
        }
    }
    {
        Query st(_conn(),
                 (std::string(LINK_RECORD_COLUMNS) + "WHERE id BETWEEN ? AND ? ORDER BY id;").c_str());
        sqlite3_stmt* h = st.handle();
        rows.links.reserve(ids.links.size());
        for (const auto& [first, last] : id_runs(ids.links)) {
            sqlite3_reset(h);
            sqlite3_bind_int64(h, 1, first);
            sqlite3_bind_int64(h, 2, last);
            while (st.step()) {
                rows.links.push_back(link_record_of(h));
            }
        }
    }
    for (const qint64 id : ids.notes) {
        if (auto note = get_note(id)) {
            rows.notes.push_back(std::move(*note));
        }
    }
    return rows;
}

std::vector<LinkRecord> Database::link_records_in_category(qint64 category_id)
{
    Query st(_conn(), (std::string(LINK_RECORD_COLUMNS) + "WHERE category_id=? ORDER BY id;").c_str());
    sqlite3_stmt* h = st.handle();
    sqlite3_bind_int64(h, 1, category_id);
    std::vector<LinkRecord> rows;
    while (st.step()) {
        rows.push_back(link_record_of(h));
    }
    return rows;
}

std::optional<NoteRow> Database::get_note(qint64 note_id)
{
    Query st(_conn(), (std::string(NOTE_COLUMNS) + "WHERE id=?;").c_str());
    sqlite3_bind_int64(st.handle(), 1, note_id);
    if (!st.step()) {
        return std::nullopt;
    }
    return note_row_of(st.handle());
}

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
            put_categories(db, put.categories);
            put_links(db, put.links);
            put_notes(db, put.notes);
        },
        SQLite::TransactionBehavior::IMMEDIATE);
}

qint64 Database::data_version()
{
    Query st(_conn(), "PRAGMA data_version;");
    return st.step() ? sqlite3_column_int64(st.handle(), 0) : 0;
}

}  // namespace pellio
