#pragma once

// One line of a sync file: the whole state of one item at one change stamp, its deletion, or the
// note that two ids name the same item.

#include <QString>
#include <QtGlobal>
#include <optional>
#include <string>

namespace pellio::sync {

enum class ItemKind { category = 0, link = 1, note = 2 };

struct SyncRecord {
    enum class Type { put, deleted, alias };
    Type type = Type::put;
    ItemKind kind = ItemKind::link;
    QString uid;
    // "<16 hex digits of the hybrid clock>-<device>": text order is change order.
    QString stamp;
    // The device that made the item; two devices' links of one address become one.
    QString origin;
    // For an alias: the id that stays.
    QString survivor;

    QString name;  // category
    QString created_at;
    QString title, url;      // link
    QString category_uid;    // empty: none
    QString picture;         // "<sha256><.ext>", empty: none
    QString content, color;  // note
    int pinned = 0;
    int pos_x = 40;
    int pos_y = 40;
    QString updated_at;
};

// A new item id: 12 hex digits of the time, then 20 random ones. Ids made together sort together,
// so a merge of many new items adds to one end of the id index instead of all over it.
QString new_uid(qint64 now_ms);

// An id of a device or an item, which names folders: letters, digits, '-' and '_' only.
bool is_safe_id(const QString& id);
// A picture's name as records carry it: 64 hex digits and an optional short extension.
bool is_picture_name(const QString& name);
bool is_stamp(const QString& stamp);
// The physical milliseconds of a stamp.
qint64 stamp_ms(const QString& stamp);

// One JSON line without its newline.
std::string record_to_json(const SyncRecord& record);
// No value when the line is not a valid record (a malformed or hostile file).
std::optional<SyncRecord> record_from_json(const char* data, size_t size);

}  // namespace pellio::sync
