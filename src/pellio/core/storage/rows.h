#pragma once

// The rows the database hands out: plain values, so the pages and dialogs that show them need
// nothing of the SQLite layer.

#include <QString>
#include <QtGlobal>
#include <optional>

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

}  // namespace pellio
