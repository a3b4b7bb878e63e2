#pragma once

#include "pellio/core/storage/rows.h"

#include <QString>
#include <deque>

namespace pellio {

class Database;

// One change that can be taken back and made again. It names the rows it touched and holds those
// rows as they stand on the other side of the change; a row missing there did not exist there.
// Taking the step swaps the two sides, so undo and redo are the same operation.
struct HistoryStep {
    // What the change did, for the person: a translation key and the name of what it touched.
    QString what_key;
    QString name;
    RowIds ids;
    RowSet other_side;
    // Steps of one long task share a non-zero group and are taken back together.
    quint64 group = 0;
};

// The steps of one window's session, newest last: at most MAX_STEPS to take back, and those taken
// back to make again until a new change comes.
class LibraryHistory {
public:
    static constexpr std::size_t MAX_STEPS = 100;

    void record(HistoryStep step);
    // Adds `more` to the newest step when that step is of the same non-zero group and nothing was
    // taken back since; false otherwise (record it instead). Rows already in the step keep the
    // state the step gives back.
    bool extend_newest(const HistoryStep& more);
    bool can_undo() const { return !_undo.empty(); }
    bool can_redo() const { return !_redo.empty(); }
    const HistoryStep* next_undo() const { return _undo.empty() ? nullptr : &_undo.back(); }
    const HistoryStep* next_redo() const { return _redo.empty() ? nullptr : &_redo.back(); }

    // Takes the newest step back (or makes the newest undone one again) on `db`; the step moves
    // to the other list. On a failure nothing changed and the step stays where it was. Returns the
    // step taken (valid until the history changes), or none when there is nothing to take.
    const HistoryStep* undo(Database& db);
    const HistoryStep* redo(Database& db);
    void clear();

private:
    std::deque<HistoryStep> _undo;
    std::deque<HistoryStep> _redo;
};

// Writes `other_side` for the rows of `ids` (deleting those it lacks) and gives back the rows as
// they stood before, in one transaction.
RowSet swap_rows(Database& db, const RowIds& ids, const RowSet& other_side);

}  // namespace pellio
