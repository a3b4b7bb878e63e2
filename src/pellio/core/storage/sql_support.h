#pragma once

// Small helpers shared by the storage unit's sources: transactions that translate constraint
// failures, binding optional values, and a bare read-only statement.

#include "pellio/core/foundation/errors.h"
#include "pellio/core/storage/rows.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>
#include <QByteArray>
#include <QString>
#include <optional>
#include <string>

namespace pellio::sql {

inline bool is_constraint(const SQLite::Exception& e)
{
    return (e.getErrorCode() & 0xff) == SQLITE_CONSTRAINT ||
           (e.getExtendedErrorCode() & 0xff) == SQLITE_CONSTRAINT;
}

// Runs a write as one transaction: on any failure the transaction rolls back, so the data stays as it
// was and the connection stays usable. Constraint violations become IntegrityError.
template <typename F>
void write_tx(SQLite::Database& conn, F&& body,
              SQLite::TransactionBehavior behavior = SQLite::TransactionBehavior::DEFERRED)
{
    try {
        SQLite::Transaction tx(conn, behavior);
        body();
        tx.commit();
    } catch (const SQLite::Exception& e) {
        if (is_constraint(e)) {
            throw IntegrityError(e.what());
        }
        throw;
    }
}

inline void bind_text(SQLite::Statement& st, int index, const QString& value)
{
    st.bind(index, value.toStdString());
}

inline void bind_opt_text(SQLite::Statement& st, int index, const std::optional<QString>& value)
{
    if (value) {
        st.bind(index, value->toStdString());
    } else {
        st.bind(index);
    }
}

inline void bind_opt_id(SQLite::Statement& st, int index, std::optional<qint64> value)
{
    if (value) {
        st.bind(index, static_cast<int64_t>(*value));
    } else {
        st.bind(index);
    }
}

inline QString text_of(sqlite3_stmt* st, int col)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    return QString::fromUtf8(text, sqlite3_column_bytes(st, col));
}

inline std::optional<QString> opt_text_of(sqlite3_stmt* st, int col)
{
    if (sqlite3_column_type(st, col) == SQLITE_NULL) {
        return std::nullopt;
    }
    return text_of(st, col);
}

inline std::optional<qint64> opt_id_of(sqlite3_stmt* st, int col)
{
    if (sqlite3_column_type(st, col) == SQLITE_NULL) {
        return std::nullopt;
    }
    return sqlite3_column_int64(st, col);
}

// Each data table's columns, written once: the statements that read or write whole rows are made
// from these, and the decoders below read them in this order.
inline constexpr const char* CATEGORY_COLUMNS = "id, name, created_at";
inline constexpr const char* LINK_COLUMNS = "id, title, url, category_id, image_path, created_at";
inline constexpr const char* NOTE_COLUMNS =
    "id, content, color, pinned, pos_x, pos_y, created_at, updated_at";

// "SELECT <columns> FROM <table> <tail>"
inline std::string select_sql(const char* table, const char* columns, const char* tail)
{
    return std::string("SELECT ") + columns + " FROM " + table + " " + tail;
}

// A link's whole row and its category's name (NULL for none) after it, column 6.
inline std::string link_select_with_category(const char* tail)
{
    // A join, not a subquery per row: reading 100,000 links takes a quarter less. The columns are
    // qualified, as both tables have an id and a created_at; `tail` names links' columns likewise.
    std::string select = "SELECT ";
    const std::string all(LINK_COLUMNS);
    for (std::size_t start = 0; start < all.size();) {
        std::size_t end = all.find(',', start);
        if (end == std::string::npos) {
            end = all.size();
        }
        select += "links." + all.substr(start, end - start) + ", ";
        start = all.find_first_not_of(' ', end + 1);
    }
    return select + "categories.name FROM links LEFT JOIN categories ON categories.id = links.category_id " +
           tail;
}

// Writes a whole row: with its id (a row of that id is updated in place, never replaced, so a
// category keeps its links), or as a new row when the id is bound as NULL.
inline std::string upsert_sql(const char* table, const char* columns)
{
    std::string values;
    std::string updates;
    const std::string all(columns);
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find(',', start);
        if (end == std::string::npos) {
            end = all.size();
        }
        const std::string name = all.substr(start, end - start);
        values += values.empty() ? "?" : ", ?";
        if (name != "id") {
            updates += (updates.empty() ? "" : ", ") + name + "=excluded." + name;
        }
        start = all.find_first_not_of(' ', end + 1);
    }
    return std::string("INSERT INTO ") + table + "(" + columns + ") VALUES (" + values +
           ") ON CONFLICT(id) DO UPDATE SET " + updates + ";";
}

inline CategoryRecord category_record_of(sqlite3_stmt* st)
{
    return CategoryRecord{sqlite3_column_int64(st, 0), text_of(st, 1), text_of(st, 2)};
}

inline LinkRecord link_record_of(sqlite3_stmt* st)
{
    return LinkRecord{sqlite3_column_int64(st, 0), text_of(st, 1), text_of(st, 2), opt_id_of(st, 3),
                      opt_text_of(st, 4),          text_of(st, 5)};
}

inline NoteRow note_row_of(sqlite3_stmt* st)
{
    NoteRow row;
    row.id = sqlite3_column_int64(st, 0);
    row.content = text_of(st, 1);
    row.color = text_of(st, 2);
    row.pinned = sqlite3_column_int(st, 3);
    row.pos_x = sqlite3_column_int(st, 4);
    row.pos_y = sqlite3_column_int(st, 5);
    row.created_at = text_of(st, 6);
    row.updated_at = text_of(st, 7);
    return row;
}

inline void bind_raw_text(sqlite3_stmt* st, int index, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    sqlite3_bind_text(st, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

inline void bind_raw_opt_text(sqlite3_stmt* st, int index, const std::optional<QString>& value)
{
    if (value) {
        bind_raw_text(st, index, *value);
    } else {
        sqlite3_bind_null(st, index);
    }
}

inline void bind_raw_opt_id(sqlite3_stmt* st, int index, std::optional<qint64> value)
{
    if (value) {
        sqlite3_bind_int64(st, index, *value);
    } else {
        sqlite3_bind_null(st, index);
    }
}

// Binds a whole row to an upsert_sql statement; an id of 0 as NULL, for a new row.
inline void bind_row(sqlite3_stmt* st, const CategoryRecord& row)
{
    bind_raw_opt_id(st, 1, row.id != 0 ? std::optional(row.id) : std::nullopt);
    bind_raw_text(st, 2, row.name);
    bind_raw_text(st, 3, row.created_at);
}

inline void bind_row(sqlite3_stmt* st, const LinkRecord& row)
{
    bind_raw_opt_id(st, 1, row.id != 0 ? std::optional(row.id) : std::nullopt);
    bind_raw_text(st, 2, row.title);
    bind_raw_text(st, 3, row.url);
    bind_raw_opt_id(st, 4, row.category_id);
    bind_raw_opt_text(st, 5, row.image_path);
    bind_raw_text(st, 6, row.created_at);
}

inline void bind_row(sqlite3_stmt* st, const NoteRow& row)
{
    bind_raw_opt_id(st, 1, row.id != 0 ? std::optional(row.id) : std::nullopt);
    bind_raw_text(st, 2, row.content);
    bind_raw_text(st, 3, row.color);
    sqlite3_bind_int(st, 4, row.pinned);
    sqlite3_bind_int(st, 5, row.pos_x);
    sqlite3_bind_int(st, 6, row.pos_y);
    bind_raw_text(st, 7, row.created_at);
    bind_raw_text(st, 8, row.updated_at);
}

// A statement on the connection's own handle. The lists read tens of thousands of values, and
// SQLiteCpp hands each one out through a Column object that costs more than the reading itself.
class Query {
public:
    Query(SQLite::Database& db, const char* sql) : _db(db.getHandle())
    {
        const int rc = sqlite3_prepare_v2(_db, sql, -1, &_st, nullptr);
        if (rc != SQLITE_OK) {
            throw SQLite::Exception(_db, rc);
        }
    }
    ~Query() { sqlite3_finalize(_st); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    sqlite3_stmt* handle() const { return _st; }
    // Ready for the next use, with nothing bound.
    void reset()
    {
        sqlite3_reset(_st);
        sqlite3_clear_bindings(_st);
    }

    // True while there is a row; SQLite's error otherwise.
    bool step()
    {
        const int rc = sqlite3_step(_st);
        if (rc == SQLITE_ROW) {
            return true;
        }
        if (rc == SQLITE_DONE) {
            return false;
        }
        throw SQLite::Exception(_db, rc);
    }

private:
    sqlite3* _db;
    sqlite3_stmt* _st = nullptr;
};

}  // namespace pellio::sql
