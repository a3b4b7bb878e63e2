#include "pellio/ui/notes/notes_page.h"

namespace pellio {

NotesPage::NotesPage(QWidget* parent, Database* db) : QFrame(parent), db(db)
{
    setObjectName(QStringLiteral("notes_page"));
}

void NotesPage::render()
{
    ++render_count;
}

void NotesPage::apply_language() {}

}  // namespace pellio
