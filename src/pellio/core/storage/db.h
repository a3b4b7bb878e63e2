#pragma once

#include "pellio/core/storage/rows.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace SQLite {
class Database;
}

namespace pellio {

// A database file whose existing tables lack what this program needs (an older or a foreign
// layout). Raised on opening, before anything is written to the file.
class DatabaseLayoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The one connection to the link and note database. Every write is committed before it returns.
// Validation fails with InvalidValueError, constraints with IntegrityError; other SQLite errors
// pass through as SQLite::Exception (a std::runtime_error).
class Database {
public:
    explicit Database(QString db_path);
    // Called once while opening, before anything changes the layout of a file that already holds
    // tables (an upgrade adds tables or columns), with the file's path: the moment to copy the old
    // file. A throw ends the opening with the file as it was.
    using LayoutChangeHook = std::function<void(const QString& db_path)>;
    Database(QString db_path, LayoutChangeHook before_layout_change);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The file the connection was opened on.
    const QString db_path;

    // Closes the connection (the main window does at shutdown); every later operation fails
    // with "The database connection is closed." Closing twice does nothing.
    void close();

    // The open connection, for a core unit that must run many statements in one transaction of
    // its own (the bookmark import); fails once closed.
    SQLite::Database& connection();

    std::vector<CategoryRow> list_categories();
    void add_category(const std::optional<QString>& name);
    void delete_category(qint64 category_id);

    void add_link(const std::optional<QString>& title, const std::optional<QString>& url,
                  std::optional<qint64> category_id, const std::optional<QString>& image_path);
    std::vector<LinkRow> list_links();
    void delete_link(qint64 link_id);
    std::optional<LinkRowWithCategoryId> get_link(qint64 link_id);
    void update_link(qint64 link_id, const std::optional<QString>& title, const std::optional<QString>& url,
                     std::optional<qint64> category_id, const std::optional<QString>& image_path);

    qint64 add_note(const std::optional<QString>& content, const std::optional<QString>& color);
    void update_note(qint64 note_id, const std::optional<QString>& content,
                     const std::optional<QString>& color, bool pinned);
    void delete_note(qint64 note_id);
    std::vector<NoteRow> list_notes();
    void update_note_position(qint64 note_id, int pos_x, int pos_y);

private:
    SQLite::Database& _conn() { return connection(); }
    void _init_schema();
    void _ensure_column(const char* table, const char* column, const char* ddl_fragment);

    std::unique_ptr<SQLite::Database> conn;
    LayoutChangeHook _before_layout_change;
};

}  // namespace pellio
