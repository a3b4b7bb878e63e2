/*
 * Reduces the content of a library row to one number, by which a changed row can be told from an
 * unchanged one, and passes reads, writes and deletions of rows on to the store's library.
 * current_hash joins the two: it reads the row as it is now and hashes it. No transaction is
 * opened here, so grouping several writes is up to the caller.
 */
#include "pellio/core/sync/sync_rows.h"

#include "pellio/core/storage/db.h"

namespace pellio::sync {

namespace {

// FNV-1a over the values with a separator: a change detector, not a defence.
class Fnv {
public:
    // The closing 0x1f marks where a value ends, so "ab" then "c" gives another sequence than "a"
    // then "bc".
    Fnv& add(const QString& text)
    {
        for (const QChar c : text) {
            mix(c.unicode());
        }
        mix(0x1f);
        return *this;
    }
    Fnv& add(qint64 value) { return add(QString::number(value)); }
    Fnv& add(const std::optional<QString>& text)
    {
        // The leading 1 or 0 keeps an empty text apart from no text at all.
        mix(text ? 1 : 0);
        return text ? add(*text) : *this;
    }
    // Dropping the top bit keeps the result from being negative as a qint64.
    qint64 value() const { return static_cast<qint64>(_h & 0x7fffffffffffffffULL); }

private:
    void mix(quint16 unit) { _h = (_h ^ unit) * 1099511628211ULL; }
    quint64 _h = 14695981039346656037ULL;
};

}  // namespace

qint64 row_hash(const CategoryRecord& row)
{
    return Fnv().add(row.name).add(row.created_at).value();
}

qint64 row_hash(const LinkRecord& row)
{
    // The category goes in as its local row id, so moving a link to another category changes its
    // hash. Adding, dropping or reordering values here would make hashes taken earlier differ for
    // unchanged rows.
    return Fnv()
        .add(row.title)
        .add(row.url)
        .add(row.category_id ? std::optional(QString::number(*row.category_id)) : std::nullopt)
        .add(row.image_path)
        .add(row.created_at)
        .value();
}

qint64 row_hash(const NoteRow& row)
{
    return Fnv()
        .add(row.content)
        .add(row.color)
        .add(qint64{row.pinned})
        .add(qint64{row.pos_x})
        .add(qint64{row.pos_y})
        .add(row.created_at)
        .add(row.updated_at)
        .value();
}

RowSet all_rows(SyncStore& store)
{
    return store.library().all_records();
}

std::optional<CategoryRecord> category_row(SyncStore& store, qint64 id)
{
    return store.library().category_record(id);
}

std::optional<LinkRecord> link_row(SyncStore& store, qint64 id)
{
    return store.library().link_record(id);
}

std::optional<NoteRow> note_row(SyncStore& store, qint64 id)
{
    return store.library().get_note(id);
}

// No value means that the row is gone, which callers must keep apart from a changed hash.
std::optional<qint64> current_hash(SyncStore& store, ItemKind kind, qint64 id)
{
    switch (kind) {
        case ItemKind::category:
            if (auto row = category_row(store, id)) {
                return row_hash(*row);
            }
            break;
        case ItemKind::link:
            if (auto row = link_row(store, id)) {
                return row_hash(*row);
            }
            break;
        case ItemKind::note:
            if (auto row = note_row(store, id)) {
                return row_hash(*row);
            }
            break;
    }
    return std::nullopt;
}

std::optional<qint64> category_named(SyncStore& store, const QString& name)
{
    return store.library().category_id_named(name);
}

qint64 write_category(SyncStore& store, const CategoryRecord& row)
{
    return store.library().put_record(row);
}

qint64 write_link(SyncStore& store, const LinkRecord& row)
{
    return store.library().put_record(row);
}

qint64 write_note(SyncStore& store, const NoteRow& row)
{
    return store.library().put_record(row);
}

// The library deletes by lists of ids, so the one id is put into the list of its kind and the
// other lists stay empty.
void delete_row(SyncStore& store, ItemKind kind, qint64 id)
{
    RowIds ids;
    (kind == ItemKind::category ? ids.categories
     : kind == ItemKind::link   ? ids.links
                                : ids.notes)
        .push_back(id);
    store.library().delete_records(ids);
}

std::vector<qint64> links_in_category(SyncStore& store, qint64 category_id)
{
    return store.library().link_ids_in_category(category_id);
}

// Links that get another category hash differently afterwards, so hashes noted before the move no
// longer match them.
void move_links(SyncStore& store, qint64 from_category, qint64 to_category)
{
    store.library().move_links(from_category, to_category);
}

}  // namespace pellio::sync
