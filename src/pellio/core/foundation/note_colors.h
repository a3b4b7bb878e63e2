#pragma once

#include <QString>
#include <array>

namespace pellio {

struct NoteColor {
    const char* name;
    const char* fg;      // text on the card
    const char* accent;  // the card's fill
};

// The four sticky-note colours, the same in both palettes; their names are what the database stores.
extern const std::array<NoteColor, 4> NOTE_COLORS;

// The entry of a note colour name; anything not in the table (letter case counts) is "Yellow".
const NoteColor& note_color(const QString& name);

}  // namespace pellio
