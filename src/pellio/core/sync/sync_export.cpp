#include "pellio/core/sync/sync_export.h"

#include "pellio/core/sync/sync_batch.h"
#include "pellio/core/sync/sync_fields.h"
#include "pellio/core/sync/sync_files.h"
#include "pellio/core/sync/sync_pictures.h"
#include "pellio/core/sync/sync_rows.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QUuid>

namespace pellio::sync {

namespace {

struct PictureNotWritten {
    QString reason;
};

// One row to look at: its values now (none when deleted) and what the last exchange knew.
template <typename Row>
struct Candidate {
    qint64 id = 0;
    std::optional<Row> row;
    std::optional<SyncItem> item;
};

// The fields of a link that changed only because its category was deleted here: the deletion
// travels on its own, and an edit of the link elsewhere stays.
template <typename Row>
unsigned consequences(const Candidate<Row>& c, const QSet<qint64>& gone_categories)
{
    if constexpr (std::is_same_v<Row, LinkRecord>) {
        if (!c.row->category_id && c.item->fields &&
            gone_categories.contains((*c.item->fields)[link_field::category])) {
            return 1U << link_field::category;
        }
    }
    return 0;
}

template <typename Row>
void detect(SyncStore& store, SyncBatch& batch, ItemKind kind, const std::vector<Candidate<Row>>& candidates,
            qint64 now_ms, QSet<qint64>& gone_categories)
{
    for (const Candidate<Row>& c : candidates) {
        if (c.row) {
            const qint64 hash = row_hash(*c.row);
            if (c.item && c.item->hash == hash && c.item->fields) {
                continue;
            }
            if (c.item && c.item->hash == hash) {
                // An item of the previous version, unchanged: its fields' hashes from now on.
                SyncItem item = *c.item;
                item.fields = field_hashes(*c.row);
                batch.begin();
                store.update_item(kind, item);
                batch.step();
                continue;
            }
            batch.begin();
            if (c.item) {
                SyncItem item = *c.item;
                if (stamp_local_change(store, kind, item, hash, field_hashes(*c.row), now_ms,
                                       consequences(c, gone_categories))) {
                    store.put_item(kind, item, true);
                } else {
                    store.update_item(kind, item);
                }
            } else {
                store.add_item(kind,
                               SyncItem{c.id,
                                        new_uid(now_ms),
                                        store.next_stamp(now_ms),
                                        store.device(),
                                        hash,
                                        {},
                                        field_hashes(*c.row)},
                               true);
            }
        } else if (c.item) {
            batch.begin();
            if (kind == ItemKind::category) {
                gone_categories.insert(category_field_hash(c.id));
            }
            // Later than the item's every stamp: the deletion was made after seeing them.
            store.put_tombstone(kind, c.item->uid, Tombstone{store.stamp_after(c.item->stamp, now_ms), {}},
                                true);
            store.remove_item(kind, c.id);
        } else {
            continue;
        }
        batch.step();
    }
}

// Pairs rows with items by id. The map is taken by value because matches are erased from it, and
// what is left has no row any more. With rows 1 and 2 and items 2 and 3, the result is 1 with a
// row only (new), 2 with both, and 3 with an item only (deleted).
template <typename Row>
std::vector<Candidate<Row>> every_candidate(const std::vector<Row>& rows, QHash<qint64, SyncItem> items)
{
    std::vector<Candidate<Row>> out;
    out.reserve(rows.size() + 8);
    for (const Row& row : rows) {
        auto it = items.find(row.id);
        std::optional<SyncItem> item;
        if (it != items.end()) {
            item = std::move(*it);
            items.erase(it);
        }
        out.push_back(Candidate<Row>{row.id, row, std::move(item)});
    }
    for (auto it = items.begin(); it != items.end(); ++it) {
        out.push_back(Candidate<Row>{it.key(), std::nullopt, *it});
    }
    return out;
}

template <typename Row, typename Read>
std::vector<Candidate<Row>> changed_candidates(SyncStore& store, ItemKind kind, std::vector<qint64> ids,
                                               Read read)
{
    // Duplicates must go: all candidates are read before detect() writes anything, so a new row
    // listed twice would be added twice, under two uids.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    std::vector<Candidate<Row>> out;
    for (const qint64 id : ids) {
        out.push_back(Candidate<Row>{id, read(store, id), store.item_by_row(kind, id)});
    }
    return out;
}

}  // namespace

void detect_local_changes(SyncStore& store, const SyncRequest& request, qint64 now_ms)
{
    SyncBatch batch(store);
    QSet<qint64> gone;  // categories deleted here, as a link's category field holds them
    if (request.everything) {
        const RowSet rows = all_rows(store);
        detect(store, batch, ItemKind::category,
               every_candidate(rows.categories, store.all_items(ItemKind::category)), now_ms, gone);
        detect(store, batch, ItemKind::link, every_candidate(rows.links, store.all_items(ItemKind::link)),
               now_ms, gone);
        detect(store, batch, ItemKind::note, every_candidate(rows.notes, store.all_items(ItemKind::note)),
               now_ms, gone);
    } else {
        detect(store, batch, ItemKind::category,
               changed_candidates<CategoryRecord>(store, ItemKind::category, request.changed.categories,
                                                  category_row),
               now_ms, gone);
        detect(store, batch, ItemKind::link,
               changed_candidates<LinkRecord>(store, ItemKind::link, request.changed.links, link_row), now_ms,
               gone);
        detect(store, batch, ItemKind::note,
               changed_candidates<NoteRow>(store, ItemKind::note, request.changed.notes, note_row), now_ms,
               gone);
    }
    batch.commit();
}

namespace {

// An item read for export. Its hash is left at 0, so it must not be written back to the store.
struct Marked {
    ItemKind kind;
    qint64 row_id;
    SyncItem item;
};

std::vector<Marked> marked_items(SyncStore& store, bool all)
{
    SQLite::Statement st(
        store.db(), all ? "SELECT kind, row_id, uid, stamp, origin, hash, fstamps, fhash FROM sync_items "
                          "ORDER BY kind, row_id;"
                        : "SELECT kind, row_id, uid, stamp, origin, hash, fstamps, fhash FROM sync_items "
                          "WHERE dirty=1 ORDER BY kind, row_id;");
    std::vector<Marked> out;
    while (st.executeStep()) {
        const auto kind = static_cast<ItemKind>(st.getColumn(0).getInt());
        SyncItem item = item_from_columns(st, 1);
        out.push_back(Marked{kind, item.row_id, std::move(item)});
    }
    return out;
}

// The record of a marked item from its row now; no value when the row is gone since (the next
// look at local changes makes its deletion).
std::optional<SyncRecord> record_of(SyncStore& store, const Marked& m, const QString& data_dir,
                                    const QString& pictures_dir, QHash<qint64, QString>& category_uids,
                                    qint64& bytes)
{
    SyncRecord r;
    r.kind = m.kind;
    r.uid = m.item.uid;
    r.stamp = m.item.stamp;
    r.origin = m.item.origin;
    r.field_stamps = m.item.field_stamps;
    for (int i = 0; i < field_count(m.kind); ++i) {
        // A value that never reached here does not go out from here either.
        if (r.field_stamps.at(i) == UNKNOWN_STAMP) {
            r.missing |= 1U << i;
        }
    }
    if (m.kind == ItemKind::category) {
        const auto row = category_row(store, m.row_id);
        if (!row) {
            return std::nullopt;
        }
        r.name = row->name;
        r.created_at = row->created_at;
    } else if (m.kind == ItemKind::link) {
        const auto row = link_row(store, m.row_id);
        if (!row) {
            return std::nullopt;
        }
        r.title = row->title;
        r.url = row->url;
        r.created_at = row->created_at;
        if (row->category_id) {
            auto it = category_uids.constFind(*row->category_id);
            if (it == category_uids.constEnd()) {
                const auto category = store.item_by_row(ItemKind::category, *row->category_id);
                it = category_uids.insert(*row->category_id, category ? category->uid : QString());
            }
            r.category_uid = *it;
        }
        if (row->image_path && !row->image_path->isEmpty()) {
            const QString name = picture_name_of(store, data_dir, *row->image_path);
            const qint64 written =
                name.isEmpty() ? -1 : publish_picture(data_dir, *row->image_path, pictures_dir, name);
            if (written == PICTURE_NOT_WRITTEN) {
                throw PictureNotWritten{write_problem(
                    pictures_dir, QStringLiteral("A picture could not be written"), MAX_PICTURE_BYTES)};
            }
            // A picture that cannot be put out does not travel, and is not taken away elsewhere by
            // its absence; the link travels.
            if (written >= 0) {
                r.picture = name;
                bytes += written;
            } else {
                r.missing |= 1U << link_field::picture;
            }
        }
    } else {
        const auto row = note_row(store, m.row_id);
        if (!row) {
            return std::nullopt;
        }
        r.content = row->content;
        r.color = row->color;
        r.pinned = row->pinned;
        r.pos_x = row->pos_x;
        r.pos_y = row->pos_y;
        r.created_at = row->created_at;
        r.updated_at = row->updated_at;
    }
    return r;
}

// A tombstone with a survivor is an alias, its uid now standing for another item; one without is a
// plain deletion.
std::vector<SyncRecord> marked_tombstones(SyncStore& store, bool all)
{
    // Aliases first: a reader then knows the survivor before any record that names the other id.
    SQLite::Statement st(store.db(),
                         all ? "SELECT kind, uid, stamp, survivor FROM sync_tombstones "
                               "ORDER BY survivor IS NULL, kind DESC;"
                             : "SELECT kind, uid, stamp, survivor FROM sync_tombstones WHERE dirty=1 "
                               "ORDER BY survivor IS NULL, kind DESC;");
    std::vector<SyncRecord> out;
    while (st.executeStep()) {
        SyncRecord r;
        r.kind = static_cast<ItemKind>(st.getColumn(0).getInt());
        r.uid = QString::fromStdString(st.getColumn(1).getString());
        r.stamp = QString::fromStdString(st.getColumn(2).getString());
        if (st.getColumn(3).isNull()) {
            r.type = SyncRecord::Type::deleted;
        } else {
            r.type = SyncRecord::Type::alias;
            r.survivor = QString::fromStdString(st.getColumn(3).getString());
        }
        out.push_back(std::move(r));
    }
    return out;
}

WriteResult write_file(SyncStore& store, const QString& data_dir, const QString& own_dir, qint64 seq,
                       FileType type)
{
    WriteResult result;
    const bool all = type == FileType::snapshot;
    const std::vector<Marked> items = marked_items(store, all);
    const std::vector<SyncRecord> tombstones = marked_tombstones(store, all);
    if (items.empty() && tombstones.empty()) {
        return result;
    }
    SyncFileWriter writer(own_dir, type, store.device(), seq);
    if (!writer.open(result.error)) {
        return result;
    }
    const QString pictures_dir = QDir(own_dir).filePath(QStringLiteral("pictures"));
    // Deletions before the items: a link deleted and its address added again is read as that, not
    // as one link met twice and then deleted.
    for (const SyncRecord& r : tombstones) {
        writer.add(r);
    }
    QHash<qint64, QString> category_uids;
    try {
        for (const Marked& m : items) {
            if (auto r = record_of(store, m, data_dir, pictures_dir, category_uids, result.bytes)) {
                writer.add(*r);
            }
        }
    } catch (const PictureNotWritten& failure) {
        // The changes stay marked and go out with their pictures once there is room.
        result.error = failure.reason;
        result.bytes = 0;
        return result;
    }
    const qint64 bytes = writer.commit(result.error);
    if (bytes < 0) {
        // Nothing of it was sent; the pictures already out are whole and stay.
        result.bytes = 0;
        return result;
    }
    result.bytes += bytes;
    // Unmarked a run at a time, so a first export of a large library never holds the file long.
    for (const char* sql : {"UPDATE sync_items SET dirty=0 WHERE (kind, row_id) IN "
                            "(SELECT kind, row_id FROM sync_items WHERE dirty=1 LIMIT 2000);",
                            "UPDATE sync_tombstones SET dirty=0 WHERE rowid IN "
                            "(SELECT rowid FROM sync_tombstones WHERE dirty=1 LIMIT 2000);"}) {
        int changed = 1;
        while (changed > 0) {
            SQLite::Transaction tx(store.db(), SQLite::TransactionBehavior::IMMEDIATE);
            changed = store.db().exec(sql);
            tx.commit();
        }
    }
    SQLite::Transaction tx(store.db());
    store.set_state(QStringLiteral("seq"), QString::number(seq));
    tx.commit();
    return result;
}

}  // namespace

WriteResult write_changes(SyncStore& store, const QString& data_dir, const QString& own_dir, qint64 seq)
{
    return write_file(store, data_dir, own_dir, seq, FileType::changes);
}

WriteResult write_snapshot(SyncStore& store, const QString& data_dir, const QString& own_dir, qint64 seq)
{
    WriteResult result = write_file(store, data_dir, own_dir, seq, FileType::snapshot);
    // After an error the older files must stay, as readers still depend on them.
    if (!result.error.isEmpty()) {
        return result;
    }
    // A device that has not read these yet starts from the snapshot, which holds all they said.
    for (const SyncFileName& f : list_files(own_dir)) {
        // The snapshot has the number seq itself, so it is spared. A reader that had got to file
        // 10 and finds no 11 moves on to the newest snapshot.
        if (f.seq < seq) {
            QFile::remove(QDir(own_dir).filePath(f.name));
        }
    }
    return result;
}

}  // namespace pellio::sync
