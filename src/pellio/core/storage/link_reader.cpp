/*
 * Streams the links list over a read-only SQLite handle of its own and turns each row into a
 * LinkRow. The constructor opens the handle and prepares the statement, read() steps it and hands
 * each row to the decoder, and the handle closes at the last row, on an error or on destruction. A
 * null statement marks the end, for read() and done() alike.
 */
#include "pellio/core/storage/link_reader.h"

#include "pellio/core/storage/db.h"
#include "pellio/core/storage/db_connection.h"
#include "pellio/core/storage/sql_support.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <cstring>
#include <string>

namespace pellio {

namespace {

// As long as the database's own connection would wait on a lock.
constexpr int READ_BUSY_TIMEOUT_MS = 5000;
// Category names shared at most; a library with more shares the first ones.
constexpr std::size_t MAX_SHARED = 32;

QString text_of(sqlite3_stmt* st, int col)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    // The byte count is asked for after the text, so it measures the UTF-8 form just fetched.
    return QString::fromUtf8(text, sqlite3_column_bytes(st, col));
}

}  // namespace

const std::string LINK_LIST_SQL = sql::link_select_with_category("ORDER BY links.id DESC;");

// Compares raw UTF-8 bytes, so a name seen before costs no decoding and its QString shares the
// cached data.
QString LinkRowDecoder::_category(const char* text, int bytes)
{
    const auto size = static_cast<std::size_t>(bytes);
    for (const auto& [raw, decoded] : _categories) {
        if (raw.size() == size && std::memcmp(raw.data(), text, size) == 0) {
            return decoded;
        }
    }
    QString decoded = QString::fromUtf8(text, bytes);
    if (_categories.size() < MAX_SHARED) {
        _categories.emplace_back(std::string(text, size), decoded);
    }
    return decoded;
}

// Remembers one text only: timestamps A, A, B, A are decoded three times, as the last A no longer
// finds the first.
QString LinkRowDecoder::_created_at(const char* text, int bytes)
{
    const auto size = static_cast<std::size_t>(bytes);
    if (_last_created.first.size() != size || std::memcmp(_last_created.first.data(), text, size) != 0) {
        _last_created = {std::string(text, size), QString::fromUtf8(text, bytes)};
    }
    return _last_created.second;
}

// Expects a fresh row, since a NULL image or category leaves its field untouched. Column 3, the
// category id, has no place in LinkRow and is skipped.
void LinkRowDecoder::decode(sqlite3_stmt* st, LinkRow& row)
{
    row.id = sqlite3_column_int64(st, 0);
    row.title = text_of(st, 1);
    row.url = text_of(st, 2);
    if (sqlite3_column_type(st, 4) != SQLITE_NULL) {
        row.image_path = text_of(st, 4);
    }
    row.created_at =
        _created_at(reinterpret_cast<const char*>(sqlite3_column_text(st, 5)), sqlite3_column_bytes(st, 5));
    if (sqlite3_column_type(st, 6) != SQLITE_NULL) {
        row.category_name =
            _category(reinterpret_cast<const char*>(sqlite3_column_text(st, 6)), sqlite3_column_bytes(st, 6));
    }
}

LinkReader::LinkReader(Database& db)
{
    // Fails here when the database's connection is closed, as every other operation does.
    (void)connection_of(db);
    const QByteArray path = db.db_path.toUtf8();
    int rc = sqlite3_open_v2(path.constData(), &_db, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(_db, READ_BUSY_TIMEOUT_MS);
        rc = sqlite3_prepare_v2(_db, LINK_LIST_SQL.c_str(), -1, &_st, nullptr);
    }
    if (rc != SQLITE_OK) {
        // Built before _close(), as the message comes from the handle. The destructor does not run
        // when a constructor throws, so the handle is released here.
        const SQLite::Exception error(_db, rc);
        _close();
        throw error;
    }
}

LinkReader::~LinkReader()
{
    _close();
}

void LinkReader::_close()
{
    // The statement goes first: sqlite3_close refuses a handle that still has one. Both calls
    // accept null, so closing twice is harmless.
    sqlite3_finalize(_st);
    _st = nullptr;
    sqlite3_close(_db);
    _db = nullptr;
}

bool LinkReader::read(std::vector<LinkRow>& out, int max_rows)
{
    // With 200 links and max_rows 100, the second call still returns true; the third appends
    // nothing, meets SQLITE_DONE and returns false.
    for (int n = 0; _st != nullptr && n < max_rows; ++n) {
        const int rc = sqlite3_step(_st);
        if (rc == SQLITE_ROW) {
            _decoder.decode(_st, out.emplace_back());
            ++_count;
        } else if (rc == SQLITE_DONE) {
            _close();
        } else {
            const SQLite::Exception error(_db, rc);
            _close();
            throw error;
        }
    }
    return _st != nullptr;
}

}  // namespace pellio
