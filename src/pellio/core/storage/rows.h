#pragma once

// The rows the database hands out: plain values, so the pages and dialogs that show them need
// nothing of the SQLite layer.

#include <QString>
#include <QtGlobal>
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
    bool operator==(const NoteRow&) const = default;
};

// A link as stored, for putting it back exactly.
struct LinkRecord {
    qint64 id = 0;
    QString title;
    QString url;
    std::optional<qint64> category_id;
    std::optional<QString> image_path;
    QString created_at;
    bool operator==(const LinkRecord&) const = default;
};

struct CategoryRecord {
    qint64 id = 0;
    QString name;
    QString created_at;
    bool operator==(const CategoryRecord&) const = default;
};

// A link to add in a batch; its category by name, made when missing.
struct NewLink {
    QString title;
    QString url;
    std::optional<QString> category;
    std::optional<QString> image_path;
    QString created_at;
};

// Rows of every table, as stored.
struct RowSet {
    std::vector<CategoryRecord> categories;
    std::vector<LinkRecord> links;
    std::vector<NoteRow> notes;
    bool operator==(const RowSet&) const = default;
};

// Ids of rows of every table.
struct RowIds {
    std::vector<qint64> categories;
    std::vector<qint64> links;
    std::vector<qint64> notes;
};

// The rows a batch made.
struct AddedRows {
    std::vector<qint64> link_ids;
    std::vector<qint64> category_ids;
};

}  // namespace pellio
