#include "pellio/core/storage/db.h"

#include "pellio/core/foundation/errors.h"
#include "pellio/core/foundation/note_colors.h"
#include "pellio/core/foundation/timestamp.h"
#include "pellio/core/foundation/url_text.h"
#include "pellio/core/storage/db_connection.h"
#include "pellio/core/storage/link_checks.h"
#include "pellio/core/storage/link_reader.h"
#include "pellio/core/storage/sql_support.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <vector>

namespace pellio {

using namespace sql;

namespace {

// Long enough to ride out a brief lock by another program (a backup tool, a second instance).
constexpr int BUSY_TIMEOUT_MS = 5000;

const char* const CREATE_CATEGORIES =
    "CREATE TABLE IF NOT EXISTS categories ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "name TEXT UNIQUE NOT NULL, "
    "created_at TEXT NOT NULL);";

const char* const CREATE_LINKS =
    "CREATE TABLE IF NOT EXISTS links ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "title TEXT NOT NULL, "
    "url TEXT NOT NULL, "
    "category_id INTEGER NULL, "
    "image_path TEXT NULL, "
    "created_at TEXT NOT NULL, "
    "FOREIGN KEY(category_id) REFERENCES categories(id) ON DELETE SET NULL);";

const char* const CREATE_NOTES =
    "CREATE TABLE IF NOT EXISTS notes ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "content TEXT NOT NULL, "
    "color TEXT NOT NULL, "
    "pinned INTEGER NOT NULL DEFAULT 0, "
    "created_at TEXT NOT NULL, "
    "updated_at TEXT NOT NULL);";

const char* const POSITION_DDL = "INTEGER NOT NULL DEFAULT 40";

const std::string LINK_GET = link_select_with_category("WHERE links.id=?;");

QString normalized_color(const std::optional<QString>& color)
{
    return QString::fromLatin1(note_color(color.value_or(QString())).name);
}

// Trimmed title and completed URL, or InvalidValueError (the title is checked first).
std::pair<QString, QString> validated_link(const std::optional<QString>& title,
                                           const std::optional<QString>& url)
{
    QString clean_title = title.value_or(QString()).trimmed();
    QString clean_url = ensure_url(url);
    if (clean_title.isEmpty()) {
        throw InvalidValueError("Title is required.");
    }
    if (clean_url.isEmpty()) {
        throw InvalidValueError("URL is required.");
    }
    return {clean_title, clean_url};
}

// The columns each table must have for the statements of this unit; an older file may lack the
// note positions, which opening adds.
struct TableLayout {
    const char* table;
    std::vector<std::string> columns;
};

const TableLayout LAYOUTS[] = {
    {"categories", {"id", "name", "created_at"}},
    {"links", {"id", "title", "url", "category_id", "image_path", "created_at"}},
    {"notes", {"id", "content", "color", "pinned", "created_at", "updated_at"}},
};
const std::vector<std::string> ADDED_NOTE_COLUMNS = {"pos_x", "pos_y"};

std::string lower_ascii(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
    return text;
}

std::string quoted_list(const std::vector<std::string>& names)
{
    std::string out;
    for (const auto& name : names) {
        out += (out.empty() ? "\"" : ", \"") + name + "\"";
    }
    return out;
}

// Reads, never writes: a file whose tables exist with another layout (an older or a foreign
// program's) is refused before anything may change it, naming what it lacks. A table that does
// not exist yet is fine; preparing the schema creates it.
void check_existing_layout(SQLite::Database& db)
{
    std::vector<std::string> problems;
    for (const auto& layout : LAYOUTS) {
        // Table names compare without regard to case in SQL, so "LINKS" is the same table.
        SQLite::Statement kind(db,
                               "SELECT type FROM sqlite_master WHERE lower(name) = ? AND type != 'index';");
        kind.bind(1, layout.table);
        if (!kind.executeStep()) {
            continue;
        }
        const std::string type = kind.getColumn(0).getString();
        if (type != "table") {
            problems.push_back(std::string("\"") + layout.table + "\" is a " + type + ", not a table");
            continue;
        }
        std::vector<std::string> present;
        std::vector<std::string> unfillable;
        SQLite::Statement info(db, std::string("PRAGMA table_info(") + layout.table + ");");
        while (info.executeStep()) {
            const std::string name = lower_ascii(info.getColumn("name").getString());
            present.push_back(name);
            const bool ours =
                std::find(layout.columns.begin(), layout.columns.end(), name) != layout.columns.end() ||
                (std::string(layout.table) == "notes" &&
                 std::find(ADDED_NOTE_COLUMNS.begin(), ADDED_NOTE_COLUMNS.end(), name) !=
                     ADDED_NOTE_COLUMNS.end());
            // A column of its own that must be given a value makes every insert of ours fail.
            if (!ours && info.getColumn("notnull").getInt() != 0 && info.getColumn("dflt_value").isNull() &&
                info.getColumn("pk").getInt() == 0) {
                unfillable.push_back(name);
            }
        }
        std::vector<std::string> missing;
        for (const auto& column : layout.columns) {
            if (std::find(present.begin(), present.end(), column) == present.end()) {
                missing.push_back(column);
            }
        }
        if (!missing.empty()) {
            problems.push_back(std::string("table \"") + layout.table + "\" has no column " +
                               quoted_list(missing));
        }
        if (!unfillable.empty()) {
            problems.push_back(std::string("table \"") + layout.table +
                               "\" has required columns of another program: " + quoted_list(unfillable));
        }
    }
    // A trigger or a view runs SQL of its own on our reads and writes (a trigger that deletes rows on
    // every insert, one naming a table that is not there): this program makes none.
    SQLite::Statement code(db,
                           "SELECT type, name FROM sqlite_master WHERE type IN ('trigger', 'view') ORDER BY "
                           "type, name;");
    while (code.executeStep()) {
        problems.push_back("it holds the " + code.getColumn(0).getString() + " \"" +
                           code.getColumn(1).getString() + "\", which Pellio never makes");
    }
    if (!problems.empty()) {
        std::string text = "the file has another layout: ";
        for (size_t i = 0; i < problems.size(); ++i) {
            text += (i == 0 ? "" : "; ") + problems[i];
        }
        throw DatabaseLayoutError(text);
    }
}

// True when preparing the schema will create a table or add a column in a file that already holds
// tables; a new, empty file has nothing to keep. Mirrors what _init_schema and _ensure_column do.
bool changes_existing_layout(SQLite::Database& db)
{
    if (db.execAndGet("SELECT count(*) FROM sqlite_master;").getInt64() == 0) {
        return false;
    }
    for (const auto& layout : LAYOUTS) {
        SQLite::Statement info(db, std::string("PRAGMA table_info(") + layout.table + ");");
        std::vector<std::string> present;
        while (info.executeStep()) {
            present.push_back(info.getColumn("name").getString());
        }
        if (present.empty()) {
            return true;
        }
        if (std::string(layout.table) != "notes") {
            continue;
        }
        for (const auto& column : ADDED_NOTE_COLUMNS) {
            if (std::find(present.begin(), present.end(), column) == present.end()) {
                return true;
            }
        }
    }
    return link_care_tables_missing(db);
}

// SQLite reports a full disk as "disk I/O error" when the file system refuses to grow a side file;
// the person at the screen is told what to do about it.
[[noreturn]] void throw_saying_when_full(const SQLite::Exception& e, sqlite3* handle)
{
    const int code = e.getErrorCode() & 0xff;
    const int err = handle != nullptr ? sqlite3_system_errno(handle) : errno;
    bool full = code == SQLITE_FULL;
#ifdef EDQUOT
    full = full || (code == SQLITE_IOERR && err == EDQUOT);
#endif
    full = full || (code == SQLITE_IOERR && (err == ENOSPC || err == EFBIG));
    if (!full) {
        throw;
    }
    throw SQLite::Exception(std::string("the disk is full (") + e.what() + ")", SQLITE_FULL);
}

}  // namespace

Database::Database(QString path) : Database(std::move(path), LayoutChangeHook{}) {}

Database::Database(QString path, LayoutChangeHook before_layout_change)
    : db_path(std::move(path)), _before_layout_change(std::move(before_layout_change))
{
    _open(SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    try {
        if (_before_layout_change && changes_existing_layout(*conn)) {
            _before_layout_change(db_path);
        }
        // WAL with full sync: every commit is durable, at a fraction of the rollback journal's cost.
        {
            SQLite::Statement mode(*conn, "PRAGMA journal_mode=WAL;");
            mode.executeStep();
        }
        conn->exec("PRAGMA synchronous=FULL;");
        conn->exec("PRAGMA foreign_keys = ON;");
        _init_schema();
    } catch (const SQLite::Exception& e) {
        throw_saying_when_full(e, conn->getHandle());
    }
}

Database::Database(QString path, ReadOnly) : db_path(std::move(path))
{
    _open(SQLite::OPEN_READONLY);
}

void Database::_open(int flags)
{
    try {
        conn = std::make_unique<SQLite::Database>(db_path.toStdString(), flags, BUSY_TIMEOUT_MS);
    } catch (const SQLite::Exception& e) {
        throw_saying_when_full(e, nullptr);
    }
    sqlite3_extended_result_codes(conn->getHandle(), 1);
    try {
        // Look at the file before anything may write to it: a file that is not a database, or a
        // damaged one, must fail here and stay exactly as it is (switching to WAL would rewrite its
        // header, and preparing the schema would write into damaged pages).
        SQLite::Statement check(*conn, "PRAGMA quick_check;");
        if (check.executeStep()) {
            const std::string verdict = check.getColumn(0).getString();
            if (verdict != "ok") {
                throw SQLite::Exception("database disk image is malformed: " + verdict, SQLITE_CORRUPT);
            }
        }
    } catch (const SQLite::Exception& e) {
        throw_saying_when_full(e, conn->getHandle());
    }
    check_existing_layout(*conn);
}

Database::~Database() = default;

void Database::close()
{
    _statements.clear();
    conn.reset();
}

bool Database::read_only()
{
    return sqlite3_db_readonly(_conn().getHandle(), "main") == 1;
}

SQLite::Database& Database::_conn()
{
    if (!conn) {
        throw std::runtime_error("The database connection is closed.");
    }
    return *conn;
}

SQLite::Database& connection_of(Database& db)
{
    return db._conn();
}

void Database::_init_schema()
{
    // One transaction, so that an interrupted first start leaves either the old file or the full schema.
    write_tx(
        *conn,
        [this] {
            conn->exec(CREATE_CATEGORIES);
            conn->exec(CREATE_LINKS);
            conn->exec(CREATE_NOTES);
            _ensure_column("notes", "pos_x", POSITION_DDL);
            _ensure_column("notes", "pos_y", POSITION_DDL);
            create_link_care_tables(*conn);
            // Not INSERT OR IGNORE: with AUTOINCREMENT that rewrites the sequence row even when the
            // row is ignored, so every start would write (and sync) the file for nothing.
            SQLite::Statement general(*conn,
                                      "INSERT INTO categories(name, created_at) SELECT ?1, ?2 "
                                      "WHERE NOT EXISTS (SELECT 1 FROM categories WHERE name = ?1);");
            general.bind(1, "General");
            bind_text(general, 2, now_iso());
            general.exec();
        },
        SQLite::TransactionBehavior::IMMEDIATE);
}

// Additive only. `table`, `column` and `ddl_fragment` are constants of this unit, never user input,
// which is why they may be part of the SQL text.
void Database::_ensure_column(const char* table, const char* column, const char* ddl_fragment)
{
    SQLite::Database& db = _conn();
    SQLite::Statement info(db, std::string("PRAGMA table_info(") + table + ");");
    while (info.executeStep()) {
        if (info.getColumn("name").getString() == column) {
            return;
        }
    }
    db.exec(std::string("ALTER TABLE ") + table + " ADD COLUMN " + column + " " + ddl_fragment + ";");
}

std::vector<CategoryRow> Database::list_categories()
{
    Query st(_conn(), "SELECT id, name FROM categories ORDER BY LOWER(name);");
    sqlite3_stmt* h = st.handle();
    std::vector<CategoryRow> rows;
    while (st.step()) {
        rows.push_back(CategoryRow{sqlite3_column_int64(h, 0), text_of(h, 1)});
    }
    return rows;
}

qint64 Database::add_category(const std::optional<QString>& name)
{
    const QString clean = name.value_or(QString()).trimmed();
    if (clean.isEmpty()) {
        throw InvalidValueError("Category name cannot be empty.");
    }
    SQLite::Database& db = _conn();
    qint64 new_id = 0;
    write_tx(db, [&] {
        SQLite::Statement st(db, "INSERT INTO categories(name, created_at) VALUES (?, ?);");
        bind_text(st, 1, clean);
        bind_text(st, 2, now_iso());
        st.exec();
        new_id = db.getLastInsertRowid();
    });
    return new_id;
}

void Database::delete_category(qint64 category_id)
{
    SQLite::Database& db = _conn();
    write_tx(db, [&] {
        SQLite::Statement st(db, "DELETE FROM categories WHERE id=?;");
        st.bind(1, static_cast<int64_t>(category_id));
        st.exec();
    });
}

qint64 Database::add_link(const std::optional<QString>& title, const std::optional<QString>& url,
                          std::optional<qint64> category_id, const std::optional<QString>& image_path)
{
    const auto [clean_title, clean_url] = validated_link(title, url);
    SQLite::Database& db = _conn();
    qint64 new_id = 0;
    write_tx(db, [&] {
        SQLite::Statement st(
            db, "INSERT INTO links(title, url, category_id, image_path, created_at) VALUES (?, ?, ?, ?, ?);");
        bind_text(st, 1, clean_title);
        bind_text(st, 2, clean_url);
        bind_opt_id(st, 3, category_id);
        bind_opt_text(st, 4, image_path);
        bind_text(st, 5, now_iso());
        st.exec();
        new_id = db.getLastInsertRowid();
    });
    return new_id;
}

std::vector<LinkRow> Database::list_links()
{
    Query st(_conn(), LINK_LIST_SQL.c_str());
    LinkRowDecoder decoder;
    std::vector<LinkRow> rows;
    while (st.step()) {
        decoder.decode(st.handle(), rows.emplace_back());
    }
    return rows;
}

void Database::delete_link(qint64 link_id)
{
    SQLite::Database& db = _conn();
    write_tx(db, [&] {
        SQLite::Statement st(db, "DELETE FROM links WHERE id=?;");
        st.bind(1, static_cast<int64_t>(link_id));
        st.exec();
    });
}

std::optional<LinkRowWithCategoryId> Database::get_link(qint64 link_id)
{
    Query st(_conn(), LINK_GET.c_str());
    sqlite3_stmt* h = st.handle();
    sqlite3_bind_int64(h, 1, link_id);
    if (!st.step()) {
        return std::nullopt;
    }
    LinkRecord record = link_record_of(h);
    LinkRowWithCategoryId row;
    row.id = record.id;
    row.title = std::move(record.title);
    row.url = std::move(record.url);
    row.category_id = record.category_id;
    row.image_path = std::move(record.image_path);
    row.created_at = std::move(record.created_at);
    row.category_name = opt_text_of(h, 6);
    return row;
}

void Database::update_link(qint64 link_id, const std::optional<QString>& title,
                           const std::optional<QString>& url, std::optional<qint64> category_id,
                           const std::optional<QString>& image_path)
{
    const auto [clean_title, clean_url] = validated_link(title, url);
    SQLite::Database& db = _conn();
    write_tx(db, [&] {
        SQLite::Statement st(db, "UPDATE links SET title=?, url=?, category_id=?, image_path=? WHERE id=?;");
        bind_text(st, 1, clean_title);
        bind_text(st, 2, clean_url);
        bind_opt_id(st, 3, category_id);
        bind_opt_text(st, 4, image_path);
        st.bind(5, static_cast<int64_t>(link_id));
        st.exec();
    });
}

qint64 Database::add_note(const std::optional<QString>& content, const std::optional<QString>& color)
{
    const QString clean_content = content.value_or(QString());
    const QString clean_color = normalized_color(color);
    SQLite::Database& db = _conn();
    qint64 new_id = 0;
    // Immediate: the count and the insert see the same table, and a lock wait cannot deadlock midway.
    write_tx(
        db,
        [&] {
            qint64 n = 0;
            try {
                SQLite::Statement count(db, "SELECT COUNT(*) AS c FROM notes;");
                if (count.executeStep()) {
                    n = count.getColumn("c").getInt64();
                }
            } catch (const std::exception&) {
                n = 0;  // the position is a nicety; the insert reports its own failures
            }
            const qint64 pos_x = 40 + (n % 5) * 170;
            const qint64 pos_y = 40 + ((n / 5) % 4) * 140;
            const QString now = now_iso();
            SQLite::Statement st(
                db,
                "INSERT INTO notes(content, color, pinned, pos_x, pos_y, created_at, updated_at) "
                "VALUES (?, ?, 0, ?, ?, ?, ?);");
            bind_text(st, 1, clean_content);
            bind_text(st, 2, clean_color);
            st.bind(3, static_cast<int64_t>(pos_x));
            st.bind(4, static_cast<int64_t>(pos_y));
            bind_text(st, 5, now);
            bind_text(st, 6, now);
            st.exec();
            new_id = db.getLastInsertRowid();
        },
        SQLite::TransactionBehavior::IMMEDIATE);
    return new_id;
}

void Database::update_note(qint64 note_id, const std::optional<QString>& content,
                           const std::optional<QString>& color, bool pinned)
{
    const QString clean_content = content.value_or(QString());
    const QString clean_color = normalized_color(color);
    SQLite::Database& db = _conn();
    write_tx(db, [&] {
        SQLite::Statement st(db, "UPDATE notes SET content=?, color=?, pinned=?, updated_at=? WHERE id=?;");
        bind_text(st, 1, clean_content);
        bind_text(st, 2, clean_color);
        st.bind(3, pinned ? 1 : 0);
        bind_text(st, 4, now_iso());
        st.bind(5, static_cast<int64_t>(note_id));
        st.exec();
    });
}

void Database::delete_note(qint64 note_id)
{
    SQLite::Database& db = _conn();
    write_tx(db, [&] {
        SQLite::Statement st(db, "DELETE FROM notes WHERE id=?;");
        st.bind(1, static_cast<int64_t>(note_id));
        st.exec();
    });
}

std::vector<NoteRow> Database::list_notes()
{
    Query st(_conn(),
             select_sql("notes", NOTE_COLUMNS, "ORDER BY pinned DESC, datetime(updated_at) DESC, id DESC;")
                 .c_str());
    std::vector<NoteRow> rows;
    while (st.step()) {
        rows.push_back(note_row_of(st.handle()));
    }
    return rows;
}

void Database::update_note_position(qint64 note_id, int pos_x, int pos_y)
{
    SQLite::Database& db = _conn();
    write_tx(db, [&] {
        SQLite::Statement st(db, "UPDATE notes SET pos_x=?, pos_y=?, updated_at=? WHERE id=?;");
        st.bind(1, pos_x);
        st.bind(2, pos_y);
        bind_text(st, 3, now_iso());
        st.bind(4, static_cast<int64_t>(note_id));
        st.exec();
    });
}

}  // namespace pellio
