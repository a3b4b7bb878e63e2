#pragma once

#include <QFrame>

namespace pellio {

class Database;

// The sticky notes board.
class NotesPage : public QFrame {
    Q_OBJECT
public:
    NotesPage(QWidget* parent, Database* db);

    void render();
    void apply_language();

    Database* db;
    int render_count = 0;
};

}  // namespace pellio
