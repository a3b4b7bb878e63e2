#pragma once

#include "pellio/core/library/library.h"
#include "pellio/ui/style/chunked_render.h"

#include <QFrame>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace pellio {

class NeonButton;
class NoteBoard;
class NoteCard;
class NoteCardStyle;
class RoundedFrame;
class Session;

// The sticky notes page: a header with the title, the search, the colour for new notes and
// "+ New Note", over a framed cork board on which every note is a card at its stored place. It
// follows the library's changes to notes.
class NotesPage : public QFrame {
    Q_OBJECT
public:
    using Rows = std::shared_ptr<const std::vector<NoteRow>>;

    // Builds the page; draws no cards until the first render.
    NotesPage(QWidget* parent, Session* session);
    ~NotesPage() override;

    // Redraws the board from the database. Throws when the notes cannot be read.
    void render();
    // Creates an empty note in the chosen colour and opens it in the editor.
    void add_note();
    // Asks, deletes, redraws.
    void delete_note(qint64 note_id);
    // Relabels the header and redraws 1 ms later.
    void apply_language();

    // Draws rows [start, start + chunk) and schedules the next chunk, unless a newer render has
    // taken the token.
    void _render_notes_async(Rows rows, const QString& token, int start = 0, int chunk = 6);

signals:
    // One chunk of the render `token` placed the cards of rows [start, end).
    void chunk_drawn(const QString& token, int start, int end);

private:
    friend struct NotesPageTestAccess;

    static constexpr int DEFER_MS = 50;
    static constexpr int DEFER_LIMIT = 20;
    static constexpr int MIN_BOARD = 200;

    void _build_header(QVBoxLayout* page_layout);
    void _follow_library();
    void _defer_render();
    // Renders `delay_ms` later; a failure there has no one to report to.
    void _render_later(int delay_ms);
    NoteCard* _make_card(const NoteRow& row, QSize bounds);
    void _open_editor(const NoteRow& row);
    void _store_position(qint64 note_id, QPoint pos);
    QString search_var() const;
    QString new_color_var() const;

    Session* _session;
    // The library (storage, undo history, change signals), not a database connection.
    Library* db;
    RenderToken _render_token;
    int _render_defer_tries = 0;
    std::shared_ptr<NoteCardStyle> _card_style;

    QLabel* header_label = nullptr;
    QLineEdit* search_entry = nullptr;
    QComboBox* color_opt = nullptr;
    NeonButton* btn_new_note = nullptr;
    RoundedFrame* container = nullptr;
    NoteBoard* board = nullptr;
};

}  // namespace pellio
