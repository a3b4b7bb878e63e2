#pragma once

#include "pellio/core/storage/rows.h"

#include <QString>
#include <vector>

namespace pellio {

// Keeps the notes whose text contains the trimmed search text, compared after full Unicode lower
// casing; a blank text keeps every note. The order stays.
void search_notes(std::vector<NoteRow>& rows, const QString& text);

}  // namespace pellio
