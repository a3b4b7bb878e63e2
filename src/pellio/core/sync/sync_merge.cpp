#include "pellio/core/sync/sync_merge.h"

#include "pellio/core/bookmarks/canonical_url.h"
#include "pellio/core/foundation/note_colors.h"
#include "pellio/core/sync/sync_pictures.h"
#include "pellio/core/sync/sync_rows.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <QUuid>

namespace pellio::sync {

SyncMerger::SyncMerger(SyncStore& store, QString data_dir, qint64 now_ms)
    : _store(store), _data_dir(std::move(data_dir)), _now_ms(now_ms)
{
}

bool SyncMerger::fetch_pictures(const std::vector<SyncRecord>& records, const QStringList& sources)
{
    for (const SyncRecord& r : records) {
        if (r.kind != ItemKind::link || r.picture.isEmpty() || _pictures.contains(r.picture)) {
            continue;
        }
        const QString path = receive_picture(_data_dir, sources, r.picture);
        if (path.isEmpty()) {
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

qint64 SyncMerger::_write(const SyncRecord& r, qint64 row_id)
{
    if (r.kind == ItemKind::category) {
        _category_rows.clear();
        const CategoryRecord row{row_id, r.name, r.created_at};
        _written_hash = row_hash(row);
        return write_category(_store, row);
    }
    if (r.kind == ItemKind::link) {
        LinkRecord row{row_id, r.title, r.url, _category_row(r.category_uid), std::nullopt, r.created_at};
        _unresolved = row.category_id ? QString() : r.category_uid;
        if (!r.picture.isEmpty() && _pictures.contains(r.picture)) {
            row.image_path = _pictures.value(r.picture);
        }
        _written_hash = row_hash(row);
        const qint64 id = write_link(_store, row);
        if (_address_index) {
            _address_index->insert(canonical_url_key(r.url), id);
        }
        return id;
    }
    NoteRow row;
    row.id = row_id;
    row.content = r.content;
    row.color = QString::fromLatin1(note_color(r.color).name);
    row.pinned = r.pinned;
    row.pos_x = r.pos_x;
    row.pos_y = r.pos_y;
    row.created_at = r.created_at;
    row.updated_at = r.updated_at;
    _written_hash = row_hash(row);
    return write_note(_store, row);
}

void SyncMerger::_put(const SyncRecord& r)
{
    const QString uid = _store.canonical(r.kind, r.uid);
    if (const auto item = _store.item_by_uid(r.kind, uid)) {
        // An older change, or a row changed here since the last look (that change is newer and
        // goes out next): nothing to take.
        if (r.stamp <= item->stamp || current_hash(_store, r.kind, item->row_id) != item->hash) {
            return;
        }
        if (r.kind == ItemKind::category) {
            const auto named = category_named(_store, r.name);
            if (named && *named != item->row_id) {
                _unify(r.kind, uid, _item_for_row(r.kind, *named), item->stamp);
                _put(r);
                return;
            }
        }
        _write(r, item->row_id);
        _store.put_item(r.kind, SyncItem{item->row_id, uid, r.stamp, item->origin, _written_hash}, false);
        if (r.kind == ItemKind::link) {
            _store.set_want(item->row_id, _unresolved);
        }
        _note(edited, r.kind, item->row_id);
        return;
    }
    if (const auto tomb = _store.tombstone(r.kind, uid); tomb && tomb->stamp >= r.stamp) {
        return;
    }
    std::optional<SyncItem> same;
    if (r.kind == ItemKind::category) {
        if (const auto named = category_named(_store, r.name)) {
            same = _item_for_row(r.kind, *named);
        }
    } else if (r.kind == ItemKind::link) {
        same = _same_address(r);
    }
    if (same) {
        _unify(r.kind, uid, *same, same->stamp);
        _put(r);
        return;
    }
    const qint64 row = _write(r, 0);
    _store.add_item(r.kind, SyncItem{row, uid, r.stamp, r.origin, _written_hash}, false);
    if (r.kind == ItemKind::link && !_unresolved.isEmpty()) {
        _store.set_want(row, _unresolved);
    }
    _store.remove_tombstone(r.kind, uid);
    _note(added, r.kind, row);
}

void SyncMerger::_unify(ItemKind kind, const QString& uid, const SyncItem& local, const QString& stamp)
{
    if (uid == local.uid) {
        return;
    }
    const QString survivor = std::min(uid, local.uid);
    const QString loser = std::max(uid, local.uid);
    _store.put_tombstone(kind, loser, Tombstone{stamp, survivor}, true);
    const auto other = _store.item_by_uid(kind, uid);
    if (other && other->row_id != local.row_id) {
        _join(kind, survivor == local.uid ? local : *other, survivor == local.uid ? *other : local);
    } else if (local.uid != survivor) {
        // The row here takes the smaller id; its values and stamp stay until a newer record, and go
        // out again under that id (the other devices may not have them).
        _store.put_item(kind, SyncItem{local.row_id, survivor, local.stamp, local.origin, local.hash}, true);
        _note(edited, kind, local.row_id);
    }
}

void SyncMerger::_alias(const SyncRecord& r)
{
    const QString survivor = _store.canonical(r.kind, r.survivor);
    if (survivor == r.uid || !(survivor < r.uid)) {
        return;
    }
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
        _store.put_item(r.kind, SyncItem{lose->row_id, survivor, lose->stamp, lose->origin, lose->hash},
                        false);
    }
}

qint64 SyncMerger::_join(ItemKind kind, const SyncItem& keep, const SyncItem& lose)
{
    const bool newer = lose.stamp > keep.stamp;
    std::optional<CategoryRecord> lose_category;
    if (kind == ItemKind::category) {
        lose_category = category_row(_store, lose.row_id);
        _category_rows.clear();
        _rehash_links(links_in_category(_store, lose.row_id),
                      [&] { move_links(_store, lose.row_id, keep.row_id); });
    }
    std::optional<LinkRecord> lose_link =
        kind == ItemKind::link ? link_row(_store, lose.row_id) : std::nullopt;
    std::optional<NoteRow> lose_note = kind == ItemKind::note ? note_row(_store, lose.row_id) : std::nullopt;
    delete_row(_store, kind, lose.row_id);
    _store.remove_item(kind, lose.row_id);
    _note(deleted, kind, lose.row_id);
    if (newer) {
        if (lose_category) {
            write_category(_store,
                           CategoryRecord{keep.row_id, lose_category->name, lose_category->created_at});
        } else if (lose_link) {
            lose_link->id = keep.row_id;
            write_link(_store, *lose_link);
        } else if (lose_note) {
            lose_note->id = keep.row_id;
            write_note(_store, *lose_note);
        }
    }
    _store.put_item(kind,
                    SyncItem{keep.row_id, keep.uid, std::max(keep.stamp, lose.stamp), keep.origin,
                             current_hash(_store, kind, keep.row_id).value_or(0)},
                    true);
    _note(edited, kind, keep.row_id);
    return keep.row_id;
}

void SyncMerger::_delete(const SyncRecord& r)
{
    const QString uid = _store.canonical(r.kind, r.uid);
    const auto item = _store.item_by_uid(r.kind, uid);
    if (!item) {
        const auto tomb = _store.tombstone(r.kind, uid);
        if (!tomb || (tomb->survivor.isEmpty() && tomb->stamp < r.stamp)) {
            _store.put_tombstone(r.kind, uid, Tombstone{r.stamp, {}}, false);
        }
        return;
    }
    if (r.stamp <= item->stamp || current_hash(_store, r.kind, item->row_id) != item->hash) {
        return;
    }
    if (r.kind == ItemKind::category) {
        _category_rows.clear();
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
        if (!category && !(tomb && tomb->survivor.isEmpty())) {
            continue;
        }
        const auto item = _store.item_by_row(ItemKind::link, row_id);
        auto link = link_row(_store, row_id);
        // A link changed here since keeps what was done here.
        if (category && item && link && current_hash(_store, ItemKind::link, row_id) == item->hash) {
            link->category_id = category;
            write_link(_store, *link);
            _store.put_item(ItemKind::link,
                            SyncItem{row_id, item->uid, item->stamp, item->origin, row_hash(*link)}, false);
            _note(edited, ItemKind::link, row_id);
        }
        _store.set_want(row_id, {});
    }
}

template <typename Change>
void SyncMerger::_rehash_links(const std::vector<qint64>& ids, Change change)
{
    std::vector<std::pair<SyncItem, bool>> items;
    for (const qint64 id : ids) {
        if (auto item = _store.item_by_row(ItemKind::link, id)) {
            const bool clean = current_hash(_store, ItemKind::link, id) == item->hash;
            items.emplace_back(std::move(*item), clean);
        }
    }
    change();
    for (auto& [item, clean] : items) {
        if (clean) {
            item.hash = current_hash(_store, ItemKind::link, item.row_id).value_or(0);
            _store.put_item(ItemKind::link, item, false);
        }
    }
    edited.links.insert(edited.links.end(), ids.begin(), ids.end());
}

SyncItem SyncMerger::_item_for_row(ItemKind kind, qint64 row_id)
{
    if (auto item = _store.item_by_row(kind, row_id)) {
        return *item;
    }
    SyncItem item{row_id, new_uid(_now_ms), _store.next_stamp(_now_ms), _store.device(),
                  current_hash(_store, kind, row_id).value_or(0)};
    _store.put_item(kind, item, true);
    return item;
}

std::optional<SyncItem> SyncMerger::_same_address(const SyncRecord& r)
{
    if (!_address_index) {
        _address_index.emplace();
        SQLite::Statement st(_store.db(), "SELECT id, url FROM links;");
        while (st.executeStep()) {
            _address_index->insert(canonical_url_key(QString::fromStdString(st.getColumn(1).getString())),
                                   st.getColumn(0).getInt64());
        }
    }
    const QString key = canonical_url_key(r.url);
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
