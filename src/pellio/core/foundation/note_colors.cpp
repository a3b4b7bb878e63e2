/*
 * Finds a note colour by scanning a fixed table for an exact name.
 */
#include "pellio/core/foundation/note_colors.h"

namespace pellio {

const std::array<NoteColor, 4> NOTE_COLORS = {{
    {"Yellow", "#2A2415", "#F7D774"},
    {"Red", "#2A141A", "#FF6B8A"},
    {"Blue", "#111F2F", "#57E6FF"},
    {"Green", "#12241C", "#3DFFB4"},
}};

const NoteColor& note_color(const QString& name)
{
    for (const auto& entry : NOTE_COLORS) {
        if (name == QLatin1StringView(entry.name)) {
            return entry;
        }
    }
    // The first entry doubles as the default, so reordering the table changes what unknown names
    // get.
    return NOTE_COLORS[0];
}

}  // namespace pellio
