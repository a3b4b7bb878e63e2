#pragma once

#include <QString>
#include <SQLiteCpp/Database.h>
#include <memory>
#include <optional>
#include <vector>

namespace pellio {

struct CategoryRow {
    qint64 id = 0;
    QString name;
};

struct LinkRow {
    qint64 id = 0;
    QString title;
    QString url;
    std::optional<QString> image_path;
    QString created_at;
    std::optional<QString> category_name;
};

// The row of get_link, which also carries the category id.
struct LinkRowWithCategoryId : LinkRow {
    std::optional<qint64> category_id;
};

struct NoteRow {
    qint64 id = 0;
    QString content;
    QString color;
    int pinned = 0;
    int pos_x = 40;
    int pos_y = 40;
    QString created_at;
    QString updated_at;
};

// The one connection to the link and note database. Every write is committed before it returns.
// Validation fails with InvalidValueError, constraints with IntegrityError; other SQLite errors
// pass through as SQLite::Exception (a std::runtime_error).
class Database {
public:
    explicit Database(const QString& db_path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    QString db_path;
    // The main window closes the connection by resetting this at shutdown.
    std::unique_ptr<SQLite::Database> conn;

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
    void update_note(qint64 note_id, const std::optional<QString>& content, const std::optional<QString>& color,
                     bool pinned);
    void delete_note(qint64 note_id);
    std::vector<NoteRow> list_notes();
    void update_note_position(qint64 note_id, int pos_x, int pos_y);

private:
    // The open connection, or a clear error once the main window has closed it.
    SQLite::Database& _conn();
    void _init_schema();
    void _ensure_column(const char* table, const char* column, const char* ddl_fragment);
};

}  // namespace pellio
