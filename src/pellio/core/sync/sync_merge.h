#pragma once

// Merging another device's records into the library field by field: per field the latest stamp
// wins, and a deletion wins over an item whose every field is older; two ids found to be one item
// (one address added on two computers, one category name) become the smaller id, and the note of
// it travels as an alias.

#include "pellio/core/storage/rows.h"
#include "pellio/core/sync/sync_store.h"

#include <QHash>
#include <QMultiHash>
#include <QStringList>
#include <optional>

namespace pellio::sync {

class SyncMerger {
public:
    SyncMerger(SyncStore& store, QString data_dir, qint64 now_ms);

    // Brings the pictures the records show into the local store from `sources` (folders of
    // pictures); false when one is not there whole yet, and the file is left for the next time.
    // With `whole`, false as soon as one picture is missing; without, a missing one is left out
    // (its records take no picture) and the rest are brought.
    bool fetch_pictures(const std::vector<SyncRecord>& records, const QStringList& sources,
                        bool whole = true);
    // Merges one record; runs inside the caller's transaction.
    void apply(const SyncRecord& record);
    // Gives links their category once its record has arrived (from any device), or drops the
    // wish when the category was deleted; inside the caller's transaction.
    void resolve_wanted_categories();

    // The rows merging changed here, for the window to announce.
    RowIds added, edited, deleted;

private:
    void _put(const SyncRecord& r);
    void _put_new(const SyncRecord& r, const QString& uid);
    void _delete(const SyncRecord& r);
    void _alias(const SyncRecord& r);
    // Stamps what was changed in the item's row here since the last look (an edit made during the
    // exchange), so it is merged as the change it is; false when the row is gone.
    bool _take_local_change(ItemKind kind, SyncItem& item);
    // The bits of the fields `r` carries with a later stamp than the item's.
    unsigned _newer_fields(const SyncRecord& r, const SyncItem& item) const;
    // Writes the record's `fields` over the row (0: a new row) and gives `item` the row's hashes;
    // the row's id.
    qint64 _write(const SyncRecord& r, qint64 row_id, unsigned fields, SyncItem& item);
    qint64 _write_link(const SyncRecord& r, qint64 row_id, unsigned fields, SyncItem& item);
    qint64 _write_note(const SyncRecord& r, qint64 row_id, unsigned fields, SyncItem& item);
    // Joins two items of one kind that both have a row into `keep`'s uid, each field the later
    // of the two; the row that stays.
    qint64 _join(ItemKind kind, const SyncItem& keep, const SyncItem& lose);
    // The id `uid` and the local item `local` are one item: the smaller id stays.
    void _unify(ItemKind kind, const QString& uid, const SyncItem& local, const QString& stamp);
    // A local row's item, made (and marked to be written) when the row has none yet.
    SyncItem _item_for_row(ItemKind kind, qint64 row_id);
    // An item of the other origin whose link has the same address key.
    std::optional<SyncItem> _same_address(const SyncRecord& r);
    std::optional<qint64> _category_row(const QString& uid);
    // Runs `change` and gives the links it touched in `ids` their new hashes, unless they had
    // changed here unseen.
    template <typename Change>
    void _rehash_links(const std::vector<qint64>& ids, Change change);
    void _note(RowIds& ids, ItemKind kind, qint64 row_id);

    SyncStore& _store;
    QString _data_dir;
    qint64 _now_ms;
    QHash<QString, QString> _pictures;  // content name -> image path here
    QHash<QString, qint64> _category_rows;
    QString _unresolved;  // the category of the link last written, when not known here
    std::optional<QMultiHash<QString, qint64>> _address_index;
};

}  // namespace pellio::sync
