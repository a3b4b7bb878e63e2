#pragma once

// The library's rows as sync reads and writes them, through storage's row functions on the sync
// connection, and the hash that tells whether a row changed since it was last exchanged.

#include "pellio/core/storage/rows.h"
#include "pellio/core/sync/sync_store.h"

#include <optional>

namespace pellio::sync {

// Over the values that travel; a link's category by its row here (a merge of two categories
// moves the link, and that is rehashed where it happens).
qint64 row_hash(const CategoryRecord& row);
qint64 row_hash(const LinkRecord& row);
qint64 row_hash(const NoteRow& row);

RowSet all_rows(SyncStore& store);
std::optional<CategoryRecord> category_row(SyncStore& store, qint64 id);
std::optional<LinkRecord> link_row(SyncStore& store, qint64 id);
std::optional<NoteRow> note_row(SyncStore& store, qint64 id);
// The current hash of a row, or no value when it is gone.
std::optional<qint64> current_hash(SyncStore& store, ItemKind kind, qint64 id);
std::optional<qint64> category_named(SyncStore& store, const QString& name);

// Writes with the given id, or a new one when `row.id` is 0; the row's id.
qint64 write_category(SyncStore& store, const CategoryRecord& row);
qint64 write_link(SyncStore& store, const LinkRecord& row);
qint64 write_note(SyncStore& store, const NoteRow& row);
void delete_row(SyncStore& store, ItemKind kind, qint64 id);
std::vector<qint64> links_in_category(SyncStore& store, qint64 category_id);
// Moves the links of one category to another.
void move_links(SyncStore& store, qint64 from_category, qint64 to_category);

}  // namespace pellio::sync
