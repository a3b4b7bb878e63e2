/*
 * Merges records from other devices into the rows here, field by field, the later stamp winning.
 * fetch_pictures() comes before apply(), because a picture not fetched by then is left out;
 * resolve_wanted_categories() then files links whose category was not found when they were
 * written. Before a record is compared with an existing item, edits made here since the last
 * exchange are stamped, so that they compete on equal terms. Two ids for one thing are joined
 * under the smaller one, and a tombstone leads from the other to it. After each write the item
 * takes the row's new hashes, or the merge would look like a change made here. The ids of touched
 * rows gather in `added`, `edited` and `deleted`.
 */
#include "pellio/core/sync/sync_merge.h"

#include "pellio/core/bookmarks/canonical_url.h"
#include "pellio/core/foundation/note_colors.h"
#include "pellio/core/storage/db.h"
#include "pellio/core/sync/sync_fields.h"
#include "pellio/core/sync/sync_pictures.h"
#include "pellio/core/sync/sync_rows.h"

#include <QUuid>

namespace pellio::sync {

namespace {

// One bit for each field: for a kind with five fields, 1 << 5 is 32, less one is 31, which sets
// bits 0 to 4.
unsigned all_fields(ItemKind kind)
{
    return (1U << field_count(kind)) - 1;
}

template <typename Row>
void take_hashes(SyncItem& item, const Row& row)
{
    item.hash = row_hash(row);
    item.fields = field_hashes(row);
}

// The hashes of a row as it is now into `item`; false when the row is gone.
bool hashes_now(SyncStore& store, ItemKind kind, qint64 id, SyncItem& item)
{
    if (kind == ItemKind::category) {
        const auto row = category_row(store, id);
        return row ? (take_hashes(item, *row), true) : false;
    }
    if (kind == ItemKind::link) {
        const auto row = link_row(store, id);
        return row ? (take_hashes(item, *row), true) : false;
    }
    const auto row = note_row(store, id);
    return row ? (take_hashes(item, *row), true) : false;
}

// `keep`'s row with each field of `lose`'s whose stamp is later.
template <typename Row>
std::optional<Row> joined(std::optional<Row> keep, const std::optional<Row>& lose, ItemKind kind,
                          const SyncItem& keep_item, const SyncItem& lose_item)
{
    // When only one of the two rows is still there, it is taken as it is.
    if (!keep || !lose) {
        return keep ? keep : lose;
    }
    for (int i = 0; i < field_count(kind); ++i) {
        // Equal stamps leave the value of `keep`. With title stamps 4 and 7 and address stamps 6
        // and 5, the title comes from `lose` and the address stays.
        if (lose_item.field_stamp(i) > keep_item.field_stamp(i)) {
            copy_field(*keep, *lose, i);
        }
    }
    return keep;
}

}  // namespace

SyncMerger::SyncMerger(SyncStore& store, QString data_dir, qint64 now_ms)
    : _store(store), _data_dir(std::move(data_dir)), _now_ms(now_ms)
{
}

bool SyncMerger::fetch_pictures(const std::vector<SyncRecord>& records, const QStringList& sources,
                                bool whole)
{
    for (const SyncRecord& r : records) {
        if (r.kind != ItemKind::link || r.picture.isEmpty() || _pictures.contains(r.picture)) {
            continue;
        }
        const QString path = receive_picture(_data_dir, sources, r.picture);
        if (path.isEmpty()) {
            // With `whole` one missing picture fails the call; without it that picture is skipped,
            // and its field is later left out of the merge. Pictures already fetched stay in
            // `_pictures` either way, so another call does not fetch them again.
            if (!whole) {
                continue;
            }
            return false;
        }
        _pictures.insert(r.picture, path);
    }
    return true;
}

void SyncMerger::_note(RowIds& ids, ItemKind kind, qint64 row_id)
{
    (kind == ItemKind::category ? ids.categories
     : kind == ItemKind::link   ? ids.links
                                : ids.notes)
        .push_back(row_id);
}

void SyncMerger::apply(const SyncRecord& r)
{
    // The store gets to see the record's stamp before the handlers run, since these may ask it for
    // new stamps of their own.
    _store.observe(r.stamp, _now_ms);
    switch (r.type) {
        case SyncRecord::Type::put:
            _put(r);
            break;
        case SyncRecord::Type::deleted:
            _delete(r);
            break;
        case SyncRecord::Type::alias:
            _alias(r);
            break;
    }
}

std::optional<qint64> SyncMerger::_category_row(const QString& uid)
{
    if (uid.isEmpty()) {
        return std::nullopt;
    }
    // Only hits are cached, so a category that arrives later is still found. A hit is not checked
    // against the table again, which is why the cache is cleared wherever a category is written,
    // joined or deleted.
    if (const auto it = _category_rows.constFind(uid); it != _category_rows.constEnd()) {
        return *it;
    }
    const auto item = _store.item_by_uid(ItemKind::category, _store.canonical(ItemKind::category, uid));
    // The row may be gone since the item was made (deleted here, not yet looked at).
    if (!item || !category_row(_store, item->row_id)) {
        return std::nullopt;
    }
    _category_rows.insert(uid, item->row_id);
    return item->row_id;
}

// Stamps an edit made here that no exchange has seen yet, so that it can win over an older
// incoming record instead of being overwritten by it. False means that the row is gone.
bool SyncMerger::_take_local_change(ItemKind kind, SyncItem& item)
{
    SyncItem now = item;
    if (!hashes_now(_store, kind, item.row_id, now)) {
        return false;
    }
    if (now.hash == item.hash) {
        // The row is unchanged, but the item may have no field hashes yet; they are filled in for
        // the comparisons to come.
        item.fields = now.fields;
        return true;
    }
    const bool changed = stamp_local_change(_store, kind, item, now.hash, *now.fields, _now_ms);
    _store.update_item(kind, item, changed);
    return true;
}

unsigned SyncMerger::_newer_fields(const SyncRecord& r, const SyncItem& item) const
{
    unsigned fields = 0;
    for (int i = 0; i < field_count(r.kind); ++i) {
        // Only a strictly later stamp wins, so applying a record twice changes nothing the second
        // time. With title 7 and address 3 in the record and 4 for both here, only the title's bit
        // is set.
        if (r.carries(i) && r.field_stamp(i) > item.field_stamp(i)) {
            fields |= 1U << i;
        }
    }
    // A picture not brought here is not taken.
    if (r.kind == ItemKind::link && !r.picture.isEmpty() && !_pictures.contains(r.picture)) {
        // As the bit is cleared, the field keeps its old stamp, and a later record with the same
        // picture can still bring it.
        fields &= ~(1U << link_field::picture);
    }
    return fields;
}

// Row id 0 makes a new row. Otherwise the present row is read first, so that fields outside the
// mask keep their values. The item gets the hashes of the finished row, but its stamps are left to
// the caller.
qint64 SyncMerger::_write(const SyncRecord& r, qint64 row_id, unsigned fields, SyncItem& item)
{
    if (r.kind == ItemKind::link) {
        return _write_link(r, row_id, fields, item);
    }
    if (r.kind == ItemKind::note) {
        return _write_note(r, row_id, fields, item);
    }
    _category_rows.clear();
    CategoryRecord row =
        row_id != 0 ? category_row(_store, row_id).value_or(CategoryRecord{}) : CategoryRecord{};
    row.id = row_id;
    if ((fields & 1U) != 0) {
        row.name = r.name;
    }
    if ((fields & 2U) != 0) {
        row.created_at = r.created_at;
    }
    take_hashes(item, row);
    return write_category(_store, row);
}

qint64 SyncMerger::_write_link(const SyncRecord& r, qint64 row_id, unsigned fields, SyncItem& item)
{
    LinkRecord row = row_id != 0 ? link_row(_store, row_id).value_or(LinkRecord{}) : LinkRecord{};
    row.id = row_id;
    const LinkRecord from{row_id,
                          r.title,
                          r.url,
                          _category_row(r.category_uid),
                          r.picture.isEmpty() ? std::nullopt : std::optional(_pictures.value(r.picture)),
                          r.created_at};
    for (int i = 0; i < field_count(ItemKind::link); ++i) {
        if ((fields & (1U << i)) != 0) {
            copy_field(row, from, i);
        }
    }
    // Holds the id of a category that is not here yet, or nothing. Every link written sets it
    // anew, so the caller has to use it before the next write.
    _unresolved =
        (fields & (1U << link_field::category)) != 0 && !from.category_id ? r.category_uid : QString();
    take_hashes(item, row);
    const qint64 id = write_link(_store, row);
    // The index is kept up only once it exists. An entry for the link's former address stays
    // behind and is sorted out in _same_address().
    if (_address_index) {
        _address_index->insert(canonical_url_key(row.url), id);
    }
    return id;
}

qint64 SyncMerger::_write_note(const SyncRecord& r, qint64 row_id, unsigned fields, SyncItem& item)
{
    NoteRow row = row_id != 0 ? note_row(_store, row_id).value_or(NoteRow{}) : NoteRow{};
    row.id = row_id;
    NoteRow from;
    from.content = r.content;
    // The row gets the name of the color that note_color() finds, not the text of the record.
    from.color = QString::fromLatin1(note_color(r.color).name);
    from.pinned = r.pinned;
    from.pos_x = r.pos_x;
    from.pos_y = r.pos_y;
    from.created_at = r.created_at;
    from.updated_at = r.updated_at;
    for (int i = 0; i < field_count(ItemKind::note); ++i) {
        if ((fields & (1U << i)) != 0) {
            copy_field(row, from, i);
        }
    }
    take_hashes(item, row);
    return write_note(_store, row);
}

void SyncMerger::_put(const SyncRecord& r)
{
    // An id that was joined into another leads to the survivor, so records still using the old id
    // reach the right item.
    const QString uid = _store.canonical(r.kind, r.uid);
    auto item = _store.item_by_uid(r.kind, uid);
    if (!item) {
        _put_new(r, uid);
        return;
    }
    // A row deleted here since the last look: its deletion goes out next and meets this there.
    if (!_take_local_change(r.kind, *item)) {
        return;
    }
    // This must follow _take_local_change(), which may just have given the item later stamps.
    const unsigned fields = _newer_fields(r, *item);
    if (fields == 0) {
        return;
    }
    if (r.kind == ItemKind::category && (fields & 1U) != 0) {
        // Taking this name would leave two categories with the same one. The two are joined first
        // and the record is put again; as one row is left of the pair, the second pass cannot meet
        // the same clash.
        const auto named = category_named(_store, r.name);
        if (named && *named != item->row_id) {
            _unify(r.kind, uid, _item_for_row(r.kind, *named), item->stamp);
            _put(r);
            return;
        }
    }
    _write(r, item->row_id, fields, *item);
    // Worked out whole before they are set: a field without a stamp of its own has the item's.
    FieldStamps stamps;
    QString latest = item->stamp;
    // A field taken gets the record's stamp, the others keep theirs, and the item has the latest
    // of all: with 4 everywhere here and a title stamped 7, the title and the item get 7 and the
    // rest stay at 4.
    for (int i = 0; i < field_count(r.kind); ++i) {
        const QString stamp = (fields & (1U << i)) != 0 ? r.field_stamp(i) : item->field_stamp(i);
        stamps.set(i, stamp);
        latest = std::max(latest, stamp);
    }
    item->field_stamps = stamps;
    item->stamp = latest;
    _store.update_item(r.kind, *item);
    if (r.kind == ItemKind::link && (fields & (1U << link_field::category)) != 0) {
        // Set even when empty, so that a category found now also replaces a want left by an
        // earlier record.
        _store.set_want(item->row_id, _unresolved);
    }
    _note(edited, r.kind, item->row_id);
}

void SyncMerger::_put_new(const SyncRecord& r, const QString& uid)
{
    // A deletion with the same or a later stamp stands; only a record later than it brings the
    // item back.
    if (const auto tomb = _store.tombstone(r.kind, uid); tomb && tomb->stamp >= r.stamp) {
        return;
    }
    // A category is matched by its name and a link by its address. Notes are not matched, so two
    // with the same text stay two.
    std::optional<SyncItem> same;
    if (r.kind == ItemKind::category) {
        if (const auto named = category_named(_store, r.name)) {
            same = _item_for_row(r.kind, *named);
        }
    } else if (r.kind == ItemKind::link) {
        same = _same_address(r);
    }
    if (same) {
        // Once the ids are joined, the record's id leads to an existing item, and _put() merges
        // into it instead of coming back here.
        _unify(r.kind, uid, *same, same->stamp);
        _put(r);
        return;
    }
    SyncItem item{0, uid, r.stamp, r.origin, 0, r.field_stamps};
    unsigned fields = all_fields(r.kind) & ~r.missing;
    if (r.kind == ItemKind::link && !r.picture.isEmpty() && !_pictures.contains(r.picture)) {
        fields &= ~(1U << link_field::picture);
    }
    // Fields the record lacks, or whose picture was not fetched, are marked as unknown. Without
    // this they would pass for values received with the item's stamp.
    for (int i = 0; i < field_count(r.kind); ++i) {
        if ((fields & (1U << i)) == 0) {
            item.field_stamps.set(i, UNKNOWN_STAMP);
        }
    }
    // The row is written first because its id is known only then, and the item needs it.
    item.row_id = _write(r, 0, fields, item);
    _store.add_item(r.kind, item, false);
    if (r.kind == ItemKind::link && !_unresolved.isEmpty()) {
        _store.set_want(item.row_id, _unresolved);
    }
    _store.remove_tombstone(r.kind, uid);
    _note(added, r.kind, item.row_id);
}

void SyncMerger::_unify(ItemKind kind, const QString& uid, const SyncItem& local, const QString& stamp)
{
    if (uid == local.uid) {
        return;
    }
    // The smaller id survives whichever side starts, so devices that join the same pair on their
    // own choose alike: of "a1" and "b7", "a1" stays and "b7" gets a tombstone naming it.
    const QString survivor = std::min(uid, local.uid);
    const QString loser = std::max(uid, local.uid);
    _store.put_tombstone(kind, loser, Tombstone{stamp, survivor}, true);
    const auto other = _store.item_by_uid(kind, uid);
    // With a row for each id the two are joined. If only the local row exists and already has the
    // smaller id, the tombstone is all that is needed.
    if (other && other->row_id != local.row_id) {
        _join(kind, survivor == local.uid ? local : *other, survivor == local.uid ? *other : local);
    } else if (local.uid != survivor) {
        // The row here takes the smaller id; its values and stamps stay until newer ones, and go
        // out again under that id (the other devices may not have them).
        SyncItem renamed = local;
        renamed.uid = survivor;
        _store.put_item(kind, renamed, true);
        _note(edited, kind, local.row_id);
    }
}

void SyncMerger::_alias(const SyncRecord& r)
{
    const QString survivor = _store.canonical(r.kind, r.survivor);
    // Redirections lead only from a larger id to a smaller one, so they cannot form a circle.
    if (survivor == r.uid || !(survivor < r.uid)) {
        return;
    }
    // An id that already leads to a survivor keeps that redirection; a plain deletion is replaced
    // by the new one.
    if (const auto tomb = _store.tombstone(r.kind, r.uid); tomb && !tomb->survivor.isEmpty()) {
        return;
    }
    _store.put_tombstone(r.kind, r.uid, Tombstone{r.stamp, survivor}, false);
    const auto lose = _store.item_by_uid(r.kind, r.uid);
    if (!lose) {
        return;
    }
    if (const auto keep = _store.item_by_uid(r.kind, survivor)) {
        _join(r.kind, *keep, *lose);
    } else {
        SyncItem renamed = *lose;
        renamed.uid = survivor;
        _store.put_item(r.kind, renamed, false);
    }
}

qint64 SyncMerger::_join(ItemKind kind, const SyncItem& keep, const SyncItem& lose)
{
    SyncItem item = keep;
    // Only the copy gets the joined stamps. The rows are compared below by the stamps `keep` and
    // `lose` had before; with joined ones no field of `lose` would be later.
    join_stamps(kind, item, lose);
    const auto merge = [&](auto read, auto write) {
        // Both rows are read before one is deleted, and the deletion comes before the write, so
        // the two never hold the joined values side by side.
        auto row = joined(read(_store, keep.row_id), read(_store, lose.row_id), kind, keep, lose);
        delete_row(_store, kind, lose.row_id);
        if (row) {
            row->id = keep.row_id;
            write(_store, *row);
            take_hashes(item, *row);
        }
    };
    if (kind == ItemKind::category) {
        _category_rows.clear();
        // The links move to the kept category before the other one's row is deleted, so none is
        // left pointing at it.
        _rehash_links(links_in_category(_store, lose.row_id),
                      [&] { move_links(_store, lose.row_id, keep.row_id); });
        merge(category_row, write_category);
    } else if (kind == ItemKind::link) {
        merge(link_row, write_link);
    } else {
        merge(note_row, write_note);
    }
    _store.remove_item(kind, lose.row_id);
    _note(deleted, kind, lose.row_id);
    _store.put_item(kind, item, true);
    _note(edited, kind, keep.row_id);
    return keep.row_id;
}

void SyncMerger::_delete(const SyncRecord& r)
{
    const QString uid = _store.canonical(r.kind, r.uid);
    auto item = _store.item_by_uid(r.kind, uid);
    if (!item) {
        const auto tomb = _store.tombstone(r.kind, uid);
        // Without an item the deletion is still recorded, so that an older put arriving later does
        // not create it. A newer deletion or a redirection already stored is left alone.
        if (!tomb || (tomb->survivor.isEmpty() && tomb->stamp < r.stamp)) {
            _store.put_tombstone(r.kind, uid, Tombstone{r.stamp, {}}, false);
        }
        return;
    }
    // A field changed after the deletion was made keeps the item.
    if (!_take_local_change(r.kind, *item) || r.stamp <= item->stamp) {
        return;
    }
    if (r.kind == ItemKind::category) {
        _category_rows.clear();
        // Deleting the category may change the category field of its links, so their hashes are
        // taken again around it.
        _rehash_links(links_in_category(_store, item->row_id),
                      [&] { delete_row(_store, r.kind, item->row_id); });
    } else {
        delete_row(_store, r.kind, item->row_id);
    }
    _store.remove_item(r.kind, item->row_id);
    _store.put_tombstone(r.kind, uid, Tombstone{r.stamp, {}}, false);
    _note(deleted, r.kind, item->row_id);
}

void SyncMerger::resolve_wanted_categories()
{
    for (const auto& [row_id, uid] : _store.wants()) {
        const auto tomb = _store.tombstone(ItemKind::category, _store.canonical(ItemKind::category, uid));
        const auto category = _category_row(uid);
        // A category neither here nor deleted may still come, so the want stays for a later call.
        // If it was deleted for good, the want is dropped and the link is left as it is.
        if (!category && !(tomb && tomb->survivor.isEmpty())) {
            continue;
        }
        auto item = _store.item_by_row(ItemKind::link, row_id);
        auto link = link_row(_store, row_id);
        // A link changed here since keeps what was done here.
        if (category && item && link && row_hash(*link) == item->hash) {
            link->category_id = category;
            write_link(_store, *link);
            // The category's stamp was already taken when the link was merged, so only the hashes
            // are renewed here.
            take_hashes(*item, *link);
            _store.update_item(ItemKind::link, *item);
            _note(edited, ItemKind::link, row_id);
        }
        _store.set_want(row_id, {});
    }
}

// Runs `change` between two passes over the links: the first picks those without unseen edits, the
// second renews their hashes. A link edited here is left out, because new hashes would hide its
// edit from the next search for changes.
template <typename Change>
void SyncMerger::_rehash_links(const std::vector<qint64>& ids, Change change)
{
    std::vector<SyncItem> clean;
    for (const qint64 id : ids) {
        auto item = _store.item_by_row(ItemKind::link, id);
        const auto row = link_row(_store, id);
        if (item && row && row_hash(*row) == item->hash) {
            clean.push_back(std::move(*item));
        }
    }
    change();
    // The category field follows the category: a merge of it, not a change of the link.
    for (SyncItem& item : clean) {
        if (const auto row = link_row(_store, item.row_id)) {
            take_hashes(item, *row);
            _store.update_item(ItemKind::link, item);
        }
    }
    // All the links are reported, also those whose hashes were left alone, since `change` may have
    // altered their rows too.
    edited.links.insert(edited.links.end(), ids.begin(), ids.end());
}

SyncItem SyncMerger::_item_for_row(ItemKind kind, qint64 row_id)
{
    if (auto item = _store.item_by_row(kind, row_id)) {
        return *item;
    }
    // A row no exchange has seen yet gets its id, stamp and origin now, so that it can be joined
    // like any other.
    SyncItem item{row_id, new_uid(_now_ms), _store.next_stamp(_now_ms), _store.device(), 0};
    hashes_now(_store, kind, row_id, item);
    _store.put_item(kind, item, true);
    return item;
}
std::optional<SyncItem> SyncMerger::_same_address(const SyncRecord& r)
{
    // Built at the first link that needs it and kept for the following ones, which saves reading
    // all addresses for each record.
    if (!_address_index) {
        _address_index.emplace();
        for (const auto& [id, url] : _store.library().link_addresses()) {
            _address_index->insert(canonical_url_key(url), id);
        }
    }
    const QString key = canonical_url_key(r.url);
    // Several links can share one key, so every entry under it is tried until one fits.
    for (auto it = _address_index->constFind(key); it != _address_index->constEnd() && it.key() == key;
         ++it) {
        const auto row = link_row(_store, *it);
        // Entries of rows since changed or deleted are stale; the row decides.
        if (!row || canonical_url_key(row->url) != key) {
            continue;
        }
        const auto item = _store.item_by_row(ItemKind::link, *it);
        // Two links of one device with one address were both kept there on purpose.
        if (item && item->origin != r.origin) {
            return item;
        }
    }
    return std::nullopt;
}

}  // namespace pellio::sync
