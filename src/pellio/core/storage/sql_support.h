#pragma once

// Small helpers shared by the storage unit's sources: transactions that translate constraint
// failures, binding optional values, and a bare read-only statement.

#include "pellio/core/foundation/errors.h"
#include "pellio/core/storage/rows.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>
#include <QString>
#include <optional>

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

// The columns of a whole note row, in the order note_row_of reads them.
inline constexpr const char* NOTE_COLUMNS =
    "SELECT id, content, color, pinned, pos_x, pos_y, created_at, updated_at FROM notes ";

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

// A read-only query on the connection's own handle. The lists read tens of thousands of values, and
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
