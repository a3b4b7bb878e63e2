/*
 * Turns each edit of links, categories and notes into a database write, a history step and change
 * signals, in that order. An edit reads the rows it is about to touch before writing them, because
 * the step has to hold their old state. Undo and redo let the history swap rows in the database
 * and are then announced from the ids of the step taken. A timer compares the file's data version
 * with the last one seen to notice writes by other connections. Imports and merges on a connection
 * of their own hold that check, then report what they changed.
 */
#include "pellio/core/library/library.h"

#include "pellio/core/foundation/errors.h"
#include "pellio/core/foundation/ignore_failure.h"
#include "pellio/core/foundation/url_text.h"

#include <QSet>
#include <QTimer>

namespace pellio {

namespace {

using Kind = LibraryChange::Kind;

LibraryChange change(Kind kind, std::vector<qint64> ids)
{
    return LibraryChange{kind, std::move(ids)};
}

}  // namespace

Library::Library(const QString& db_path, QObject* parent,
                 const Database::LayoutChangeHook& before_layout_change)
    : QObject(parent), _db(std::make_unique<Database>(db_path, before_layout_change))
{
    setObjectName(QStringLiteral("library"));
    // Connected first, so the count has moved before any view reacts.
    connect(this, &Library::links_changed, this, [this] { ++_links_generation; });
    // Link rows depend on categories as well, so both signals count. Deleting a category moves the
    // count by two, which is fine for readers that only compare generations for equality, as
    // LibraryIndex does.
    connect(this, &Library::categories_changed, this, [this] { ++_links_generation; });
    // The starting point has to be read before the timer runs: the first tick would otherwise
    // compare the file with 0 and could announce a reload for nothing.
    _data_version = _db->data_version();
    _outside_timer = new QTimer(this);
    _outside_timer->setInterval(OUTSIDE_CHECK_MS);
    connect(_outside_timer, &QTimer::timeout, this, &Library::check_outside_changes);
    _outside_timer->start();
}

Library::~Library() = default;

void Library::close()
{
    // Stopped first, so that no tick asks a closed connection for its version.
    _outside_timer->stop();
    _db->close();
}

// Steps made here keep group 0, so extend_newest never merges another change into them. Call it
// after the write has succeeded: recording clears the redo list.
void Library::_record(const QString& what_key, const QString& name, RowIds ids, RowSet other_side)
{
    _history.record(HistoryStep{what_key, name, std::move(ids), std::move(other_side)});
    emit history_changed();
}

// ---- Links and categories ----

qint64 Library::add_link(const std::optional<QString>& title, const std::optional<QString>& url,
                         std::optional<qint64> category_id, const std::optional<QString>& image_path)
{
    const qint64 id = _db->add_link(title, url, category_id, image_path);
    // The id lists stand in the order categories, links, notes. The empty other side says that the
    // link did not exist before: undo deletes it and keeps its row for redo.
    _record(QStringLiteral("undo_link_added"), title.value_or(QString()).trimmed(), RowIds{{}, {id}, {}}, {});
    emit links_changed(change(Kind::added, {id}));
    return id;
}

void Library::update_link(qint64 link_id, const std::optional<QString>& title,
                          const std::optional<QString>& url, std::optional<qint64> category_id,
                          const std::optional<QString>& image_path)
{
    // Read before the write, since the old values are gone afterwards.
    std::optional<LinkRecord> before = _db->link_record(link_id);
    _db->update_link(link_id, title, url, category_id, image_path);
    if (before) {
        // Copied out first because the record itself is moved into the step within the same call.
        const QString name = before->title;
        _record(QStringLiteral("undo_link_edited"), name, RowIds{{}, {link_id}, {}},
                RowSet{{}, {std::move(*before)}, {}});
    }
    emit links_changed(change(Kind::edited, {link_id}));
}

// Checks the whole batch before writing anything, so one bad row throws with the file and the
// history untouched. A row whose link is gone is checked too, and only then skipped.
void Library::update_links(const std::vector<LinkRecord>& rows, quint64 group)
{
    RowIds ids;
    for (const LinkRecord& row : rows) {
        ids.links.push_back(row.id);
    }
    // This read serves twice: it tells which links still exist, and it becomes the side of the
    // step that undo writes back.
    RowSet before = _db->read_rows(ids);
    QSet<qint64> present;
    for (const LinkRecord& row : before.links) {
        present.insert(row.id);
    }
    RowSet after;
    // Refilled below with the links that exist. An id kept without an old row would read as "did
    // not exist before", and undo would delete it.
    ids.links.clear();
    for (LinkRecord row : rows) {
        row.title = row.title.trimmed();
        row.url = ensure_url(row.url);
        if (row.title.isEmpty() || row.url.isEmpty()) {
            throw InvalidValueError(row.title.isEmpty() ? "Title is required." : "URL is required.");
        }
        if (present.contains(row.id)) {
            ids.links.push_back(row.id);
            after.links.push_back(std::move(row));
        }
    }
    // Nothing left to write means no step either, so the redo list survives.
    if (after.links.empty()) {
        return;
    }
    // The first argument names rows to delete; an edit has none.
    _db->write_rows(RowIds{}, after);
    HistoryStep step{QStringLiteral("undo_links_edited"), QString::number(after.links.size()), ids,
                     std::move(before), group};
    // With a shared group, say 7, a second batch joins the step of the first and one undo takes
    // both back. Group 0, or another step recorded in between, makes a new step.
    if (!_history.extend_newest(step)) {
        _history.record(std::move(step));
    }
    emit history_changed();
    // The step took its own copy of the ids above, so they can be moved away here.
    emit links_changed(change(Kind::edited, std::move(ids.links)));
}

void Library::delete_link(qint64 link_id)
{
    std::optional<LinkRecord> before = _db->link_record(link_id);
    _db->delete_link(link_id);
    // An id without a row leaves no step and sends no signal, so nobody is offered an undo that
    // would do nothing.
    if (before) {
        const QString name = before->title;
        _record(QStringLiteral("undo_link_deleted"), name, RowIds{{}, {link_id}, {}},
                RowSet{{}, {std::move(*before)}, {}});
        emit links_changed(change(Kind::deleted, {link_id}));
        emit deleted(QStringLiteral("undo_link_deleted"), name);
    }
}

qint64 Library::add_category(const std::optional<QString>& name)
{
    const qint64 id = _db->add_category(name);
    // As with a new link, the empty other side makes undo delete the category.
    _record(QStringLiteral("undo_category_added"), name.value_or(QString()).trimmed(), RowIds{{id}, {}, {}},
            {});
    emit categories_changed(change(Kind::added, {id}));
    return id;
}

void Library::delete_category(qint64 category_id)
{
    const RowSet rows = _db->read_rows(RowIds{{category_id}, {}, {}});
    // The links are read while they still name the category. Once it is deleted, nothing in the
    // file tells which links belonged to it.
    RowSet before{rows.categories, _db->link_records_in_category(category_id), {}};
    _db->delete_category(category_id);
    if (before.categories.empty()) {
        return;
    }
    const QString name = before.categories.front().name;
    RowIds ids{{category_id}, {}, {}};
    for (const LinkRecord& link : before.links) {
        // The links join the step although they are not deleted: undo writes their old rows back,
        // and with them their category.
        ids.links.push_back(link.id);
    }
    // Copied because the ids move into the history while the signal below still needs the links.
    std::vector<qint64> link_ids = ids.links;
    _record(QStringLiteral("undo_category_deleted"), name, std::move(ids), std::move(before));
    emit categories_changed(change(Kind::deleted, {category_id}));
    // For the links this is an edit, as they lose only their category. It is sent even when the
    // category had no links; the list is then empty.
    emit links_changed(change(Kind::edited, std::move(link_ids)));
    emit deleted(QStringLiteral("undo_category_deleted"), name);
}

void Library::rename_category(qint64 category_id, const QString& name)
{
    const QString clean = name.trimmed();
    if (clean.isEmpty()) {
        throw InvalidValueError("Category name cannot be empty.");
    }
    const RowIds ids{{category_id}, {}, {}};
    RowSet renamed = _db->read_rows(ids);
    if (renamed.categories.empty()) {
        throw NotFoundError("Category not found");
    }
    CategoryRecord& row = renamed.categories.front();
    // Compared in lower case, so a stored "GENERAL" is protected as well. The check looks at the
    // stored name, not at the new one.
    if (row.name.toLower() == QLatin1StringView("general")) {
        throw InvalidValueError("The default category 'General' cannot be renamed.");
    }
    // Compared exactly: "news" to "News" is a change and gets its step, while "News " trims to the
    // same name and records nothing.
    if (row.name == clean) {
        return;
    }
    row.name = clean;
    std::vector<qint64> link_ids;
    // Gathered only for the signal. The link rows are not rewritten, so the step below names just
    // the category.
    for (const LinkRecord& link : _db->link_records_in_category(category_id)) {
        link_ids.push_back(link.id);
    }
    // Writes the new name and returns the old row in one go. If the write is refused, the
    // exception leaves before anything is recorded or announced.
    RowSet before = swap_rows(*_db, ids, renamed);
    _record(QStringLiteral("undo_category_renamed"), clean, ids, std::move(before));
    emit categories_changed(change(Kind::edited, {category_id}));
    if (!link_ids.empty()) {
        emit links_changed(change(Kind::edited, std::move(link_ids)));
    }
}

// ---- Notes ----

qint64 Library::add_note(const std::optional<QString>& content, const std::optional<QString>& color)
{
    const qint64 id = _db->add_note(content, color);
    _record(QStringLiteral("undo_note_added"), content.value_or(QString()), RowIds{{}, {}, {id}}, {});
    emit notes_changed(change(Kind::added, {id}));
    return id;
}

// Shared end of update_note and move_note, called after the write with the row as it was before.
// The step keeps the whole row even for a move, so undo restores text, colour and place alike. The
// kind picks the text shown and lets views tell a move from an edit.
void Library::_note_change(qint64 note_id, const NoteRow& before, Kind kind)
{
    _record(kind == Kind::moved ? QStringLiteral("undo_note_moved") : QStringLiteral("undo_note_edited"),
            before.content, RowIds{{}, {}, {note_id}}, RowSet{{}, {}, {before}});
    emit notes_changed(change(kind, {note_id}));
}

void Library::update_note(qint64 note_id, const std::optional<QString>& content,
                          const std::optional<QString>& color, bool pinned)
{
    const std::optional<NoteRow> before = _db->get_note(note_id);
    _db->update_note(note_id, content, color, pinned);
    if (before) {
        _note_change(note_id, *before, Kind::edited);
    }
}

void Library::move_note(qint64 note_id, int pos_x, int pos_y)
{
    // Read before the write: the step needs the old place.
    const std::optional<NoteRow> before = _db->get_note(note_id);
    _db->update_note_position(note_id, pos_x, pos_y);
    if (before) {
        _note_change(note_id, *before, Kind::moved);
    }
}

void Library::delete_note(qint64 note_id)
{
    std::optional<NoteRow> before = _db->get_note(note_id);
    _db->delete_note(note_id);
    if (before) {
        const QString name = before->content;
        _record(QStringLiteral("undo_note_deleted"), name, RowIds{{}, {}, {note_id}},
                RowSet{{}, {}, {std::move(*before)}});
        emit notes_changed(change(Kind::deleted, {note_id}));
        emit deleted(QStringLiteral("undo_note_deleted"), name);
    }
}

void Library::keep_discarded_note_text(qint64 note_id, const QString& typed)
{
    const std::optional<NoteRow> stored = _db->get_note(note_id);
    // A note deleted in the meantime has no row to put the text into, so its text is not kept.
    if (!stored || stored->content == typed) {
        return;
    }
    // The step is built the wrong way round on purpose: its other side is a state that was never
    // stored. With "a" stored and "ab" typed, undo writes "ab" and redo brings "a" back. The file
    // does not change here, so notes_changed is not sent.
    NoteRow with_text = *stored;
    with_text.content = typed;
    _record(QStringLiteral("undo_note_discarded"), typed, RowIds{{}, {}, {note_id}},
            RowSet{{}, {}, {std::move(with_text)}});
    emit deleted(QStringLiteral("undo_note_discarded"), typed);
}

// ---- Import ----

ImportSummary Library::import_bookmarks(const std::vector<Bookmark>& bookmarks, const ImportOptions& options)
{
    // The qualified name picks the free function; without it the call would find this method.
    ImportSummary summary = pellio::import_bookmarks(*_db, bookmarks, options);
    _record_import(summary);
    return summary;
}

void Library::announce_imported(const ImportSummary& summary)
{
    // Seen first, as after a merge: the views read on the signals and need no reload after them.
    ignore_failure([&] { _data_version = _db->data_version(); });
    // The hold can end before the signals because the version was taken just above: the next check
    // finds nothing new in what the import wrote.
    release_import();
    _record_import(summary);
}

void Library::_record_import(const ImportSummary& summary)
{
    // An import that added nothing must not clear the redo list with an empty step.
    if (summary.added.link_ids.empty() && summary.added.category_ids.empty()) {
        return;
    }
    // Before the import none of its rows existed: taking it back deletes them all.
    _record(QStringLiteral("undo_import"), QString::number(summary.imported),
            RowIds{summary.added.category_ids, summary.added.link_ids, {}}, {});
    // Categories go first, so that views know them when the links arrive. The link signal follows
    // even if only categories were added.
    if (!summary.added.category_ids.empty()) {
        emit categories_changed(change(Kind::added, summary.added.category_ids));
    }
    emit links_changed(change(Kind::added, summary.added.link_ids));
}

// ---- History ----

void Library::_announce_step(const HistoryStep& step)
{
    emit history_changed();
    if (!step.ids.categories.empty()) {
        emit categories_changed(change(Kind::restored, step.ids.categories));
    }
    // A step can touch a category alone, as a rename does, yet its links show the new name. They
    // get a signal with an empty id list then.
    if (!step.ids.links.empty() || !step.ids.categories.empty()) {
        emit links_changed(change(Kind::restored, step.ids.links));
    }
    if (!step.ids.notes.empty()) {
        emit notes_changed(change(Kind::restored, step.ids.notes));
    }
}

bool Library::undo()
{
    // A failed swap throws out of here before any signal, with the step still in place.
    const HistoryStep* step = _history.undo(*_db);
    if (step == nullptr) {
        return false;
    }
    _announce_step(*step);
    return true;
}

bool Library::redo()
{
    const HistoryStep* step = _history.redo(*_db);
    if (step == nullptr) {
        return false;
    }
    _announce_step(*step);
    return true;
}

void Library::clear_history()
{
    _history.clear();
    emit history_changed();
}

// ---- Outside changes ----

void Library::check_outside_changes()
{
    // Imports are counted because several may overlap; a merge uses a plain flag. The stored
    // version stays as it was during a hold, so writes that were not announced by the time it ends
    // show up as a reload at the next tick.
    if (_outside_held || _import_holds > 0) {
        return;
    }
    // Starts as the known version and is replaced only by a successful read.
    qint64 version = _data_version;
    // A closed or briefly locked file is looked at again at the next tick.
    if (!ignore_failure([&] { version = _db->data_version(); }) || version == _data_version) {
        return;
    }
    // Stored before the signals, so a check made while views react does not announce the same
    // change again.
    _data_version = version;
    announce_reload();
}

void Library::announce_reload()
{
    // The id lists are empty: a reload names no rows, and views have to read everything again.
    emit categories_changed(change(Kind::reloaded, {}));
    emit links_changed(change(Kind::reloaded, {}));
    emit notes_changed(change(Kind::reloaded, {}));
}

void Library::announce_merged(const RowIds& added, const RowIds& edited, const RowIds& deleted)
{
    // Seen first: a view that reads on the signal must not be told of a reload afterwards. A write
    // by another program between the merge and now is taken as seen too; the rows it touched are
    // compared at the next exchange anyway.
    ignore_failure([&] { _data_version = _db->data_version(); });
    // Released only after the version was taken; the other way round, a check in between could
    // announce a full reload.
    _outside_held = false;
    // Sends up to three signals for one kind of row, in the order added, edited, deleted, and
    // skips empty lists.
    const auto announce = [this](auto signal, const std::vector<qint64>& a, const std::vector<qint64>& e,
                                 const std::vector<qint64>& d) {
        if (!a.empty()) {
            emit(this->*signal)(change(Kind::added, a));
        }
        if (!e.empty()) {
            emit(this->*signal)(change(Kind::edited, e));
        }
        if (!d.empty()) {
            emit(this->*signal)(change(Kind::deleted, d));
        }
    };
    // Categories first: a link page reading its rows then finds their categories.
    announce(&Library::categories_changed, added.categories, edited.categories, deleted.categories);
    announce(&Library::links_changed, added.links, edited.links, deleted.links);
    announce(&Library::notes_changed, added.notes, edited.notes, deleted.notes);
}

}  // namespace pellio
