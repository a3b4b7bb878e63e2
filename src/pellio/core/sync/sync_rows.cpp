/*
 * Reads, hashes and writes the library's categories, links and notes for sync. Single-row calls
 * take a cached statement from the SyncStore, bind it, decode the row and reset it, while all_rows
 * prepares its own statements for the full scan. Reads of one row and of whole tables share the
 * same decoders, so their SELECT lists must keep the same column order. The hashes are computed
 * from the decoded rows, which lets a caller compare a row with the hash kept in its SyncItem.
 * Writes touch the library tables alone; the sync tables are kept by SyncStore.
 */
#include "pellio/core/sync/sync_rows.h"

#include "pellio/core/storage/sql_support.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

namespace pellio::sync {

using namespace pellio::sql;

namespace {

// FNV-1a over the values with a separator: a change detector, not a defence.
class Fnv {
public:
    // Mixes whole UTF-16 units and closes each text with a separator. Without it "ab" followed by
    // "c" would hash the same as "a" followed by "bc".
    Fnv& add(const QString& text)
    {
        for (const QChar c : text) {
            mix(c.unicode());
        }
        mix(0x1f);
        return *this;
    }
    // Hashes the decimal digits as text, so 40 is mixed as "40" and closed by the separator like a
    // text.
    Fnv& add(qint64 value) { return add(QString::number(value)); }
    Fnv& add(const std::optional<QString>& text)
    {
        // The leading 1 or 0 keeps a null apart from an empty text, so changing one into the other
        // counts as a change.
        mix(text ? 1 : 0);
        return text ? add(*text) : *this;
    }
    // Clears the top bit: the result is never negative and fits SQLite's signed 64-bit integer.
    qint64 value() const { return static_cast<qint64>(_h & 0x7fffffffffffffffULL); }

private:
    void mix(quint16 unit) { _h = (_h ^ unit) * 1099511628211ULL; }
    quint64 _h = 14695981039346656037ULL;
};

std::string text(const QString& value)
{
    return value.toStdString();
}

// Reads by position: id, name, created_at, as CATEGORY_COLUMNS and category_row select them.
CategoryRecord category_of(SQLite::Statement& st)
{
    return CategoryRecord{st.getColumn(0).getInt64(), QString::fromStdString(st.getColumn(1).getString()),
                          QString::fromStdString(st.getColumn(2).getString())};
}

std::optional<QString> opt_text(SQLite::Statement& st, int col)
{
    if (st.getColumn(col).isNull()) {
        return std::nullopt;
    }
    return QString::fromStdString(st.getColumn(col).getString());
}

LinkRecord link_of(SQLite::Statement& st)
{
    LinkRecord row;
    row.id = st.getColumn(0).getInt64();
    row.title = QString::fromStdString(st.getColumn(1).getString());
    row.url = QString::fromStdString(st.getColumn(2).getString());
    // SQLite would read a NULL as 0, so it is tested first and the link is left without a
    // category.
    if (!st.getColumn(3).isNull()) {
        row.category_id = st.getColumn(3).getInt64();
    }
    row.image_path = opt_text(st, 4);
    row.created_at = QString::fromStdString(st.getColumn(5).getString());
    return row;
}

// Column numbers follow both note SELECTs, NOTE_BY_ID and the one in all_rows; a column added to
// one has to be added to the other at the same place.
NoteRow note_of(SQLite::Statement& st)
{
    NoteRow row;
    row.id = st.getColumn(0).getInt64();
    row.content = QString::fromStdString(st.getColumn(1).getString());
    row.color = QString::fromStdString(st.getColumn(2).getString());
    row.pinned = st.getColumn(3).getInt();
    row.pos_x = st.getColumn(4).getInt();
    row.pos_y = st.getColumn(5).getInt();
    row.created_at = QString::fromStdString(st.getColumn(6).getString());
    row.updated_at = QString::fromStdString(st.getColumn(7).getString());
    return row;
}

const char* const CATEGORY_COLUMNS = "SELECT id, name, created_at FROM categories";
const char* const LINK_BY_ID =
    "SELECT id, title, url, category_id, image_path, created_at FROM links WHERE id=?;";
const char* const NOTE_BY_ID =
    "SELECT id, content, color, pinned, pos_x, pos_y, created_at, updated_at FROM notes WHERE id=?;";

// Fetches at most one row through a cached statement. The SQL must have a single placeholder, for
// the id, and `decode` must copy what it needs, since the reset afterwards ends the row.
template <typename Row, typename Decode>
std::optional<Row> one_row(SyncStore& store, const char* sql, qint64 id, Decode decode)
{
    SQLite::Statement& st = store._prepared(sql);
    // int64_t is what SQLiteCpp's bind overloads take; where that type is long, a qint64 (long
    // long) would match none of them exactly and the call would be ambiguous.
    st.bind(1, static_cast<int64_t>(id));
    std::optional<Row> row;
    if (st.executeStep()) {
        row = decode(st);
    }
    // The SELECT stops on its first row, so it is still open here. The reset closes it, and with
    // it the read it holds on the database.
    st.reset();
    return row;
}

}  // namespace

// The row id is left out, so only a change of name or creation time shows. Changing the fields or
// their order in these functions makes hashes stored earlier stop matching.
qint64 row_hash(const CategoryRecord& row)
{
    return Fnv().add(row.name).add(row.created_at).value();
}

// The category enters by its local row id, so the same link may hash differently on two devices;
// the value is for comparing on one device only.
qint64 row_hash(const LinkRecord& row)
{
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

// Loads the three tables into memory, each in id order. The blocks end the first two statements
// before the next one is prepared.
RowSet all_rows(SyncStore& store)
{
    RowSet rows;
    SQLite::Database& db = store.db();
    {
        SQLite::Statement st(db, std::string(CATEGORY_COLUMNS) + " ORDER BY id;");
        while (st.executeStep()) {
            rows.categories.push_back(category_of(st));
        }
    }
    {
        SQLite::Statement st(
            db, "SELECT id, title, url, category_id, image_path, created_at FROM links ORDER BY id;");
        while (st.executeStep()) {
            rows.links.push_back(link_of(st));
        }
    }
    SQLite::Statement st(
        db,
        "SELECT id, content, color, pinned, pos_x, pos_y, created_at, updated_at FROM notes ORDER BY id;");
    while (st.executeStep()) {
        rows.notes.push_back(note_of(st));
    }
    return rows;
}

std::optional<CategoryRecord> category_row(SyncStore& store, qint64 id)
{
    return one_row<CategoryRecord>(store, "SELECT id, name, created_at FROM categories WHERE id=?;", id,
                                   category_of);
}

std::optional<LinkRecord> link_row(SyncStore& store, qint64 id)
{
    return one_row<LinkRecord>(store, LINK_BY_ID, id, link_of);
}

std::optional<NoteRow> note_row(SyncStore& store, qint64 id)
{
    return one_row<NoteRow>(store, NOTE_BY_ID, id, note_of);
}

// Reads the row anew and hashes it with the overload for its kind. A missing row leaves the switch
// and gives no value, which a caller can tell from every real hash.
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

// Gives the id of a category with this name, or no value. Lets a caller find an existing category
// before it inserts another one.
std::optional<qint64> category_named(SyncStore& store, const QString& name)
{
    SQLite::Statement& st = store._prepared("SELECT id FROM categories WHERE name=?;");
    bind_text(st, 1, name);
    std::optional<qint64> id;
    if (st.executeStep()) {
        id = st.getColumn(0).getInt64();
    }
    st.reset();
    return id;
}

// An id of 0 inserts, any other updates. Both statements number the shared values alike, so one
// set of binds serves both and only the update adds the id at the end. An update that meets no row
// changes nothing and still returns the given id.
qint64 write_category(SyncStore& store, const CategoryRecord& row)
{
    SQLite::Statement& st = row.id != 0
                                ? store._prepared("UPDATE categories SET name=?, created_at=? WHERE id=?;")
                                : store._prepared("INSERT INTO categories(name, created_at) VALUES (?, ?);");
    bind_text(st, 1, row.name);
    bind_text(st, 2, row.created_at);
    if (row.id != 0) {
        st.bind(3, static_cast<int64_t>(row.id));
    }
    st.exec();
    // The last insert id belongs to the connection, so it must be read before anything else is
    // inserted.
    return row.id != 0 ? row.id : store.db().getLastInsertRowid();
}

qint64 write_link(SyncStore& store, const LinkRecord& row)
{
    SQLite::Statement& st =
        row.id != 0
            ? store._prepared(
                  "UPDATE links SET title=?, url=?, category_id=?, image_path=?, created_at=? WHERE id=?;")
            : store._prepared(
                  "INSERT INTO links(title, url, category_id, image_path, created_at) VALUES (?, ?, ?, ?, "
                  "?);");
    st.bind(1, text(row.title));
    st.bind(2, text(row.url));
    // A link without a category is stored with NULL, which link_of reads back as no category.
    bind_opt_id(st, 3, row.category_id);
    bind_opt_text(st, 4, row.image_path);
    st.bind(5, text(row.created_at));
    if (row.id != 0) {
        st.bind(6, static_cast<int64_t>(row.id));
    }
    st.exec();
    return row.id != 0 ? row.id : store.db().getLastInsertRowid();
}

// Works like write_category, with the row id as the eighth value of the update. updated_at is
// written as given, so a note that arrives from elsewhere keeps its own time of change.
qint64 write_note(SyncStore& store, const NoteRow& row)
{
    SQLite::Statement& st = row.id != 0
                                ? store._prepared(
                                      "UPDATE notes SET content=?, color=?, pinned=?, pos_x=?, pos_y=?, "
                                      "created_at=?, updated_at=? WHERE id=?;")
                                : store._prepared(
                                      "INSERT INTO notes(content, color, pinned, pos_x, pos_y, created_at, "
                                      "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?);");
    st.bind(1, text(row.content));
    st.bind(2, text(row.color));
    st.bind(3, row.pinned);
    st.bind(4, row.pos_x);
    st.bind(5, row.pos_y);
    st.bind(6, text(row.created_at));
    st.bind(7, text(row.updated_at));
    if (row.id != 0) {
        st.bind(8, static_cast<int64_t>(row.id));
    }
    st.exec();
    return row.id != 0 ? row.id : store.db().getLastInsertRowid();
}

void delete_row(SyncStore& store, ItemKind kind, qint64 id)
{
    // Indexed by ItemKind, so the order must be categories, links, notes.
    static const char* const SQL[] = {"DELETE FROM categories WHERE id=?;", "DELETE FROM links WHERE id=?;",
                                      "DELETE FROM notes WHERE id=?;"};
    SQLite::Statement& st = store._prepared(SQL[static_cast<int>(kind)]);
    st.bind(1, static_cast<int64_t>(id));
    st.exec();
}

// Collects the ids before returning, so a caller can change those links without a SELECT still
// open on the table.
std::vector<qint64> links_in_category(SyncStore& store, qint64 category_id)
{
    SQLite::Statement& st = store._prepared("SELECT id FROM links WHERE category_id=?;");
    st.bind(1, static_cast<int64_t>(category_id));
    std::vector<qint64> ids;
    while (st.executeStep()) {
        ids.push_back(st.getColumn(0).getInt64());
    }
    st.reset();
    return ids;
}

// Once links have moved, say from category 7 to 3, links_in_category no longer finds them under 7.
// A caller that has to rehash them needs their ids beforehand, because the category is part of a
// link's hash.
void move_links(SyncStore& store, qint64 from_category, qint64 to_category)
{
    SQLite::Statement& st = store._prepared("UPDATE links SET category_id=? WHERE category_id=?;");
    st.bind(1, static_cast<int64_t>(to_category));
    st.bind(2, static_cast<int64_t>(from_category));
    st.exec();
}

}  // namespace pellio::sync
