/*
 * Keeps undo and redo as two lists of steps, each holding the rows of the other side of a change.
 * Taking a step swaps those rows with the ones in the database and moves the step to the other
 * list, so it can be taken again in the opposite direction.
 */
#include "pellio/core/library/library_history.h"

#include "pellio/core/storage/db.h"

#include <QSet>

namespace pellio {

namespace {

// Ids without a row did not exist on that side, so swap_rows deletes them.
template <typename Row>
std::vector<qint64> missing_ids(const std::vector<qint64>& ids, const std::vector<Row>& rows)
{
    QSet<qint64> present;
    for (const Row& row : rows) {
        present.insert(row.id);
    }
    std::vector<qint64> missing;
    for (const qint64 id : ids) {
        if (!present.contains(id)) {
            missing.push_back(id);
        }
    }
    return missing;
}

const HistoryStep* take(Database& db, std::deque<HistoryStep>& from, std::deque<HistoryStep>& to)
{
    if (from.empty()) {
        return nullptr;
    }
    // Throws before anything moved: the step stays to be tried again.
    RowSet previous = swap_rows(db, from.back().ids, from.back().other_side);
    HistoryStep step = std::move(from.back());
    from.pop_back();
    // The step now holds what the swap replaced, ready for the way back.
    step.other_side = std::move(previous);
    to.push_back(std::move(step));
    return &to.back();
}

}  // namespace

RowSet swap_rows(Database& db, const RowIds& ids, const RowSet& other_side)
{
    // Must come before the write, which overwrites these rows.
    RowSet current = db.read_rows(ids);
    const RowIds remove{missing_ids(ids.categories, other_side.categories),
                        missing_ids(ids.links, other_side.links), missing_ids(ids.notes, other_side.notes)};
    db.write_rows(remove, other_side);
    return current;
}

void LibraryHistory::record(HistoryStep step)
{
    // Undone steps hold rows from before this change and no longer fit.
    _redo.clear();
    _undo.push_back(std::move(step));
    while (_undo.size() > MAX_STEPS) {
        _undo.pop_front();
    }
}

bool LibraryHistory::extend_newest(const HistoryStep& more)
{
    if (more.group == 0 || !_redo.empty() || _undo.empty() || _undo.back().group != more.group) {
        return false;
    }
    HistoryStep& step = _undo.back();
    // The first old state of a link wins: if one group edits it from A to B to C, undo gives A.
    QSet<qint64> known(step.ids.links.begin(), step.ids.links.end());
    for (const qint64 id : more.ids.links) {
        if (!known.contains(id)) {
            step.ids.links.push_back(id);
        }
    }
    for (const LinkRecord& row : more.other_side.links) {
        if (!known.contains(row.id)) {
            step.other_side.links.push_back(row);
        }
    }
    return true;
}

const HistoryStep* LibraryHistory::undo(Database& db)
{
    return take(db, _undo, _redo);
}

const HistoryStep* LibraryHistory::redo(Database& db)
{
    return take(db, _redo, _undo);
}

void LibraryHistory::clear()
{
    _undo.clear();
    _redo.clear();
}

}  // namespace pellio
