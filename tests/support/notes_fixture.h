#pragma once

// The real main window on a fresh data folder with the notes page shown, for the board and the
// note editor tests.

#include "pellio/core/storage/db.h"
#include "pellio/core/storage/db_connection.h"
#include "pellio/ui/dialogs/note_editor.h"
#include "pellio/ui/notes/note_board.h"
#include "pellio/ui/notes/note_card.h"
#include "pellio/ui/notes/notes_page.h"
#include "pellio/ui/session/session.h"
#include "pellio/ui/shell/app.h"
#include "support/app_access.h"
#include "support/scripted_seam.h"
#include "support/test_env.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <vector>

namespace pellio {

struct NotesPageTestAccess {
    static int defer_tries(const NotesPage* page) { return page->_render_defer_tries; }
    static std::optional<QString> token(const NotesPage* page) { return page->_render_token.current(); }
};

namespace testing {

struct Chunk {
    QString token;
    int start;
    int end;
    bool operator==(const Chunk&) const = default;
};

class NotesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = new App();
        pump(20);
    }

    void TearDown() override
    {
        delete app.data();
        pump(5);
    }

    Database* db() { return &app->session()->library().db(); }
    NotesPage* page() { return AppTestAccess::notes_page(app); }
    NoteBoard* board() { return page()->findChild<NoteBoard*>(QStringLiteral("board")); }
    std::vector<NoteCard*> cards() { return board()->cards(); }

    // Records the chunks of the current notes page.
    void record_chunks()
    {
        chunks.clear();
        QObject::connect(page(), &NotesPage::chunk_drawn, page(), [this](const QString& token, int s, int e) {
            chunks.push_back({token, s, e});
        });
    }

    // Shows the notes page and waits until its render has drawn `count` cards (or the empty text).
    void show_notes(int count)
    {
        app->show_page(QStringLiteral("notes"));
        wait_drawn(count);
    }

    void wait_drawn(int count)
    {
        ASSERT_TRUE(wait_until([&] {
            return count == 0 ? board()->message() != nullptr
                              : static_cast<int>(board()->cards().size()) == count;
        })) << "cards drawn: "
            << board()->cards().size();
        pump(5);
    }

    void render_and_wait(int count)
    {
        page()->render();
        wait_drawn(count);
    }

    // Runs one SQL statement with bound texts, for rows the program itself would never write.
    void exec(const char* sql, const std::vector<QString>& values = {})
    {
        SQLite::Statement st(connection_of(*db()), sql);
        for (std::size_t i = 0; i < values.size(); ++i) {
            st.bind(static_cast<int>(i + 1), values[i].toStdString());
        }
        st.exec();
    }

    std::optional<NoteRow> stored(qint64 id)
    {
        for (const NoteRow& row : db()->list_notes()) {
            if (row.id == id) {
                return row;
            }
        }
        return std::nullopt;
    }

    NoteCard* card_of(qint64 id)
    {
        for (NoteCard* card : cards()) {
            if (card->row().id == id) {
                return card;
            }
        }
        return nullptr;
    }

    // The open note editor, if any.
    static NoteEditor* open_editor()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* editor = qobject_cast<NoteEditor*>(w); editor != nullptr && editor->isVisible()) {
                return editor;
            }
        }
        return nullptr;
    }

    QPointer<App> app;
    std::vector<Chunk> chunks;
};

}  // namespace testing
}  // namespace pellio
