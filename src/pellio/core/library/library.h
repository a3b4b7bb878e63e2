#pragma once

#include "pellio/core/bookmarks/bookmark_import.h"
#include "pellio/core/library/library_history.h"
#include "pellio/core/storage/db.h"

#include <QObject>
#include <QString>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace pellio {

// What one change did to one kind of row.
struct LibraryChange {
    enum class Kind {
        added,
        edited,
        deleted,
        // A note's place on the board, and nothing else.
        moved,
        // Rows put back or taken again by undo or redo.
        restored,
        // Anything may have changed: another program wrote to the file, or a backup was restored.
        reloaded,
    };
    Kind kind = Kind::reloaded;
    std::vector<qint64> ids;
};

// The library of links, categories and notes as the window sees it. Every change goes through
// here: it is stored, recorded so that it can be taken back, and announced by one signal for its
// kind of row. Views read through `db()` and follow the signals; none tells another to redraw.
class Library : public QObject {
    Q_OBJECT
public:
    // Opens (creating or upgrading) the database file; fails like Database does. The hook runs
    // before an older file's layout is changed (to copy it first).
    explicit Library(const QString& db_path, QObject* parent = nullptr,
                     const Database::LayoutChangeHook& before_layout_change = {});
    ~Library() override;

    // For reading. Writing through it bypasses the history and the signals.
    Database& db() { return *_db; }
    const QString& db_path() const { return _db->db_path; }
    // Closes the connection (at shutdown); every later operation fails.
    void close();

    qint64 add_link(const std::optional<QString>& title, const std::optional<QString>& url,
                    std::optional<qint64> category_id, const std::optional<QString>& image_path);
    void update_link(qint64 link_id, const std::optional<QString>& title, const std::optional<QString>& url,
                     std::optional<qint64> category_id, const std::optional<QString>& image_path);
    void delete_link(qint64 link_id);
    // Writes these links as given (ids of links that are gone are skipped) in one transaction and
    // one step to undo. Calls with the same non-zero `group` make one step while nothing else was
    // recorded between them. The address is completed as add_link does; title and address must
    // not be empty (InvalidValueError).
    void update_links(const std::vector<LinkRecord>& rows, quint64 group = 0);

    qint64 add_category(const std::optional<QString>& name);
    // Its links keep existing without a category; undo gives it back to them.
    void delete_category(qint64 category_id);
    // Gives the category another name (trimmed) as one step to undo; its links follow. The default
    // category "General" keeps its name (InvalidValueError), a name another category has is
    // refused (IntegrityError), and an empty one too (InvalidValueError).
    void rename_category(qint64 category_id, const QString& name);

    qint64 add_note(const std::optional<QString>& content, const std::optional<QString>& color);
    void update_note(qint64 note_id, const std::optional<QString>& content,
                     const std::optional<QString>& color, bool pinned);
    void move_note(qint64 note_id, int pos_x, int pos_y);
    void delete_note(qint64 note_id);
    // Text typed into a note and then closed without saving: the note stays as stored, and one step
    // to undo puts `typed` into it. Nothing is recorded when it equals the stored text.
    void keep_discarded_note_text(qint64 note_id, const QString& typed);

    // Adds the bookmarks as links (see import_bookmarks); the whole import is one step to undo.
    ImportSummary import_bookmarks(const std::vector<Bookmark>& bookmarks, const ImportOptions& options = {});
    // An import writing through a connection of its own: while one is held, the outside-change
    // check stays quiet, and announce_imported (or release_import) ends the hold.
    void hold_for_import() { ++_import_holds; }
    void release_import() { _import_holds = std::max(0, _import_holds - 1); }
    // What such an import stored: recorded as one step to undo and announced once, like a merge;
    // the file's new data version is taken as seen. Ends one hold.
    void announce_imported(const ImportSummary& summary);

    // Undo and redo of the changes made here. Each returns whether there was a step to take;
    // a failure throws and leaves the step where it was.
    bool can_undo() const { return _history.can_undo(); }
    bool can_redo() const { return _history.can_redo(); }
    bool undo();
    bool redo();
    // Forgets every step (after a restore, the steps no longer fit the rows).
    void clear_history();

    // Looks whether another connection changed the file and, if so, announces a reload of every
    // kind of row. Runs by itself every OUTSIDE_CHECK_MS while the library is open.
    static constexpr int OUTSIDE_CHECK_MS = 400;
    void check_outside_changes();
    // Announces that anything may have changed (after a restore).
    void announce_reload();
    // Rows another connection of ours changed (a sync merge): announces them by kind as added, edited
    // and deleted, and takes the file's new data version as seen, so the outside-change check does not
    // announce a full reload for them.
    void announce_merged(const RowIds& added, const RowIds& edited, const RowIds& deleted);
    // While held, the outside-change check announces nothing: a sync merge is writing through a
    // connection of its own, a short transaction at a time, and announce_merged (which releases the
    // hold) tells what it changed. Without the hold the pages reload midway, which is correct but slower.
    void hold_outside_check(bool hold) { _outside_held = hold; }

    // Grows with every announced change to links or categories: a copy of the links made at one
    // generation is the library's as long as the generation stays.
    quint64 links_generation() const { return _links_generation; }

signals:
    void links_changed(const pellio::LibraryChange& change);
    void categories_changed(const pellio::LibraryChange& change);
    void notes_changed(const pellio::LibraryChange& change);
    // Something was deleted (or typed text discarded) that undo can give back: `what_key` is a translation
    // key taking the name as %1 ("undo_link_deleted", ...).
    void deleted(const QString& what_key, const QString& name);
    // A step was recorded, taken back or made again.
    void history_changed();

private:
    void _record(const QString& what_key, const QString& name, RowIds ids, RowSet other_side);
    void _announce_step(const HistoryStep& step);
    void _note_change(qint64 note_id, const NoteRow& before, LibraryChange::Kind kind);
    void _record_import(const ImportSummary& summary);

    std::unique_ptr<Database> _db;
    LibraryHistory _history;
    QTimer* _outside_timer = nullptr;
    qint64 _data_version = 0;
    bool _outside_held = false;
    int _import_holds = 0;
    quint64 _links_generation = 0;
};

}  // namespace pellio

Q_DECLARE_METATYPE(pellio::LibraryChange)
