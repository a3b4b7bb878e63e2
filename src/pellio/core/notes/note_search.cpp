/*
 * Filters the caller's note rows in place by substring.
 */
#include "pellio/core/notes/note_search.h"

#include "pellio/core/foundation/text_fold.h"

namespace pellio {

void search_notes(std::vector<NoteRow>& rows, const QString& text)
{
    // Only outer spaces go: " a b " searches for "a b", not "ab".
    const QString needle = lower_full(text.trimmed());
    if (needle.isEmpty()) {
        return;
    }
    std::erase_if(rows, [&needle](const NoteRow& row) { return !lower_full(row.content).contains(needle); });
}

}  // namespace pellio
