/*
 * Breaks a row into numbered fields, so that two devices can change different fields of one item
 * and both changes last. A field's number is its place in the hash array, its case in copy_field,
 * its bit in a change mask and the index of its stamp, so these must stay in step. Hashes tell
 * that a field changed here, stamps tell which change is the later one.
 */
#include "pellio/core/sync/sync_fields.h"

#include <algorithm>

namespace pellio::sync {

namespace {

// FNV-1a: a change detector, not a defence.
class FieldHash {
public:
    FieldHash& add(const QString& text)
    {
        for (const QChar c : text) {
            mix(c.unicode());
        }
        // A closing unit keeps texts added one after another apart: "ab" then "c" gives another
        // hash than "a" then "bc".
        mix(0x1f);
        return *this;
    }
    FieldHash& add(qint64 value)
    {
        for (int i = 0; i < 4; ++i) {
            mix(static_cast<quint16>(static_cast<quint64>(value) >> (16 * i)));
        }
        return *this;
    }
    FieldHash& add(const std::optional<QString>& text)
    {
        // The leading unit tells an absent text from an empty one: absent mixes in 0 alone, empty
        // mixes in 1 and then the closing unit.
        mix(text ? 1 : 0);
        return text ? add(*text) : *this;
    }
    qint64 value() const { return static_cast<qint64>(_h & 0x7fffffffffffffffULL); }

private:
    void mix(quint16 unit) { _h = (_h ^ unit) * 1099511628211ULL; }
    quint64 _h = 14695981039346656037ULL;
};

template <typename T>
qint64 hash_of(const T& value)
{
    return FieldHash().add(value).value();
}

}  // namespace

qint64 category_field_hash(std::optional<qint64> category_id)
{
    return category_id ? hash_of(*category_id) : hash_of(std::optional<QString>());
}

FieldHashes field_hashes(const CategoryRecord& row)
{
    return {hash_of(row.name), hash_of(row.created_at), 0, 0, 0, 0};
}

FieldHashes field_hashes(const LinkRecord& row)
{
    return {hash_of(row.title),      hash_of(row.url),        category_field_hash(row.category_id),
            hash_of(row.image_path), hash_of(row.created_at), 0};
}

FieldHashes field_hashes(const NoteRow& row)
{
    // Both coordinates share field 3, so a moved note is taken whole and never gets x from one
    // device and y from another.
    return {hash_of(row.content),        hash_of(row.color),
            hash_of(qint64{row.pinned}), FieldHash().add(qint64{row.pos_x}).add(qint64{row.pos_y}).value(),
            hash_of(row.updated_at),     hash_of(row.created_at)};
}

void copy_field(CategoryRecord& to, const CategoryRecord& from, int field)
{
    (field == 0 ? to.name : to.created_at) = field == 0 ? from.name : from.created_at;
}

void copy_field(LinkRecord& to, const LinkRecord& from, int field)
{
    switch (field) {
        case link_field::title:
            to.title = from.title;
            break;
        case link_field::url:
            to.url = from.url;
            break;
        case link_field::category:
            to.category_id = from.category_id;
            break;
        case link_field::picture:
            to.image_path = from.image_path;
            break;
        default:
            to.created_at = from.created_at;
    }
}

void copy_field(NoteRow& to, const NoteRow& from, int field)
{
    switch (field) {
        case 0:
            to.content = from.content;
            break;
        case 1:
            to.color = from.color;
            break;
        case 2:
            to.pinned = from.pinned;
            break;
        case 3:
            to.pos_x = from.pos_x;
            to.pos_y = from.pos_y;
            break;
        case 4:
            to.updated_at = from.updated_at;
            break;
        default:
            to.created_at = from.created_at;
    }
}

bool stamp_local_change(SyncStore& store, ItemKind kind, SyncItem& item, qint64 hash, const FieldHashes& now,
                        qint64 now_ms, unsigned unchanged)
{
    unsigned changed = 0;
    for (int i = 0; i < field_count(kind); ++i) {
        // An item that has no field hashes yet counts every field as changed.
        if (!item.fields || (*item.fields)[i] != now[i]) {
            changed |= 1U << i;
        }
    }
    changed &= ~unchanged;
    // The hashes are taken even when the mask leaves nothing changed, so a field excused by
    // `unchanged` does not show up as a change on the next comparison.
    item.hash = hash;
    item.fields = now;
    if (changed == 0) {
        return false;
    }
    const QString stamp = store.stamp_after(item.stamp, now_ms);
    // Unchanged fields get their present stamp written out before item.stamp moves on; one that
    // relied on the item's stamp would otherwise seem changed now.
    for (int i = 0; i < field_count(kind); ++i) {
        item.field_stamps.set(i, (changed & (1U << i)) != 0 ? stamp : item.field_stamp(i));
    }
    item.stamp = stamp;
    return true;
}

void join_stamps(ItemKind kind, SyncItem& into, const SyncItem& other)
{
    for (int i = 0; i < field_count(kind); ++i) {
        into.field_stamps.set(i, std::max(into.field_stamp(i), other.field_stamp(i)));
    }
    into.stamp = std::max(into.stamp, other.stamp);
}

}  // namespace pellio::sync
