#pragma once

// The fields of a row one at a time: the hash of each, taking one from another row, and the stamps
// a change made here gives them.

#include "pellio/core/storage/rows.h"
#include "pellio/core/sync/sync_store.h"

namespace pellio::sync {

FieldHashes field_hashes(const CategoryRecord& row);
FieldHashes field_hashes(const LinkRecord& row);
FieldHashes field_hashes(const NoteRow& row);
// A link's category field as its hash holds it.
qint64 category_field_hash(std::optional<qint64> category_id);

// Sets field `field` of `to` from `from`.
void copy_field(CategoryRecord& to, const CategoryRecord& from, int field);
void copy_field(LinkRecord& to, const LinkRecord& from, int field);
void copy_field(NoteRow& to, const NoteRow& from, int field);

// Takes a row's hashes into its item. Every field whose hash differs from the one last exchanged,
// except those in the bits of `unchanged`, counts as changed here now and gets one stamp later than
// any the item had. True when a field changed.
bool stamp_local_change(SyncStore& store, ItemKind kind, SyncItem& item, qint64 hash, const FieldHashes& now,
                        qint64 now_ms, unsigned unchanged = 0);

// The latest stamp of each field of two items of one item: what both said, joined.
void join_stamps(ItemKind kind, SyncItem& into, const SyncItem& other);

}  // namespace pellio::sync
