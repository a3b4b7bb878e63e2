#pragma once

#include "pellio/core/storage/rows.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace SQLite {
class Database;
}

namespace pellio {

namespace sql {
class Query;
}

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
    // Opens for reading only, for the commands that only read (an export, a copy): nothing is
    // written to the file, so a read-only file still reads. The schema is not prepared.
    struct ReadOnly {};
    Database(QString db_path, ReadOnly);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The file the connection was opened on.
    const QString db_path;

    // Closes the connection (the main window does at shutdown); every later operation fails
    // with "The database connection is closed." Closing twice does nothing.
    void close();

    // Whether the connection only reads (opened so, or the file takes no writes).
    bool read_only();

    std::vector<CategoryRow> list_categories();
    // The new category's id.
    qint64 add_category(const std::optional<QString>& name);
    void delete_category(qint64 category_id);

    // The new link's id.
    qint64 add_link(const std::optional<QString>& title, const std::optional<QString>& url,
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

    // ---- Many rows in one transaction (the bookmark import) ----

    // Runs `plan` and adds the links it returns, in its order, creating the categories they name
    // that do not exist yet; all inside one immediate transaction, so what `plan` reads stays true
    // until the commit, and a failure or a cancel (an exception from `plan` or `progress`) stores
    // nothing. `progress` is told (done, total) every PROGRESS_STEP links.
    AddedRows add_links_batch(const std::function<std::vector<NewLink>()>& plan,
                              const std::function<void(qint64 done, qint64 total)>& progress = {});

    // ---- Exact rows, to take a change back and to make it again ----

    std::optional<LinkRecord> link_record(qint64 link_id);
    std::vector<LinkRecord> link_records_in_category(qint64 category_id);
    std::optional<NoteRow> get_note(qint64 note_id);
    // The rows of these ids that exist; the links in the order of their ids.
    RowSet read_rows(const RowIds& ids);
    // In one transaction: deletes the rows of `remove` (ids that are gone are skipped), then writes
    // the rows of `put` as given, ids and times included (a row with the same id is overwritten).
    void write_rows(const RowIds& remove, const RowSet& put);

    // ---- Single rows for a caller that holds its own transaction (sync's short batches) ----
    // None of these opens or commits a transaction: each joins the one open on the connection, or
    // commits alone when none is. Their statements are prepared once per connection.

    RowSet all_records();
    std::optional<CategoryRecord> category_record(qint64 category_id);
    std::optional<qint64> category_id_named(const QString& name);
    // Writes the row with its id (a row of that id is overwritten in place), or as a new row when
    // the id is 0; the row's id.
    qint64 put_record(const CategoryRecord& row);
    qint64 put_record(const LinkRecord& row);
    qint64 put_record(const NoteRow& row);
    // Deletes the rows of these ids that exist; a category's links lose their category.
    void delete_records(const RowIds& ids);
    std::vector<qint64> link_ids_in_category(qint64 category_id);
    // Gives the links of one category another.
    void move_links(qint64 from_category, qint64 to_category);
    // Every link's id and address.
    std::vector<std::pair<qint64, QString>> link_addresses();

    // SQLite's count of commits made by other connections to the file (another window, the
    // command line, a restore): it changes when the file changed under this connection.
    qint64 data_version();

private:
    // The open connection; fails once closed.
    SQLite::Database& _conn();
    friend SQLite::Database& connection_of(Database& db);
    // A statement prepared once per connection, reset and unbound for this use.
    sql::Query& _prepared(const std::string& sql);
    template <typename Row>
    qint64 _put(const std::string& sql, const Row& row);
    void _open(int flags);
    void _init_schema();
    void _ensure_column(const char* table, const char* column, const char* ddl_fragment);

    std::unique_ptr<SQLite::Database> conn;
    // After the connection: the statements are finalized before it closes.
    std::unordered_map<std::string, std::unique_ptr<sql::Query>> _statements;
    LayoutChangeHook _before_layout_change;
};

}  // namespace pellio
