#pragma once

// One line of a sync file: the whole state of one item with the change stamp of each of its fields,
// its deletion, or the note that two ids name the same item.

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>
#include <optional>
#include <string>

namespace pellio::sync {

enum class ItemKind { category = 0, link = 1, note = 2 };

// The fields of an item merge one by one, each by its own latest change. A category: its name and
// when it was made; a link: title, address, category, picture, made; a note: text, colour, pin,
// place (both coordinates), when edited, made.
constexpr int MAX_FIELDS = 6;
namespace link_field {
constexpr int title = 0, url = 1, category = 2, picture = 3;
}
int field_count(ItemKind kind);
// The field's key in a record; its stamp goes under the same key in "fs".
const char* field_key(ItemKind kind, int field);
// Per field a stamp, empty for the item's own; holds nothing while every field has the item's.
class FieldStamps {
public:
    QString at(int field) const { return _stamps.value(field); }
    // True while every field has the item's stamp (none was ever set).
    bool none() const { return _stamps.isEmpty(); }
    void set(int field, const QString& stamp)
    {
        if (_stamps.isEmpty()) {
            if (stamp.isEmpty()) {
                return;
            }
            _stamps.resize(MAX_FIELDS);
        }
        _stamps[field] = stamp;
    }

private:
    QStringList _stamps;
};
using FieldHashes = std::array<qint64, MAX_FIELDS>;
// The stamp of a field whose value is not known here (a picture that did not travel): below any.
inline const QString UNKNOWN_STAMP = QStringLiteral("0");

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

    // Per field, the stamp of its last change where that is older than `stamp` (empty: `stamp`).
    // Written as "fs": {stamp: "key key"}, which the previous version of the format passes by; the
    // fields the record does not carry are under the stamp "0" there.
    FieldStamps field_stamps{};
    // Bits of the fields the record does not carry (a picture too large to travel): the values
    // at the reader stay whatever their stamps.
    quint8 missing = 0;
    QString field_stamp(int field) const
    {
        const QString own = field_stamps.at(field);
        return own.isEmpty() ? stamp : own;
    }
    bool carries(int field) const { return (missing & (1U << field)) == 0; }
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
// A stamp whose clock part is past the ceiling (forged, or damaged) is read as this much below it,
// so the changes made after it still have room to be stamped later.
constexpr quint64 STAMP_CEILING = 0xfff0000000000000ULL;
constexpr quint64 STAMP_ROOM = quint64{1} << 40;
quint64 stamp_clock(const QString& stamp);
QString make_stamp(quint64 clock, const QString& device);

// One JSON line without its newline.
std::string record_to_json(const SyncRecord& record);
// No value when the line is not a valid record (a malformed or hostile file).
std::optional<SyncRecord> record_from_json(const char* data, size_t size);

}  // namespace pellio::sync
