/*
 * Shows the notes as cards on a board under a header with search, a new note button and a colour
 * choice. Library changes, typing and a language change lead to render(), which reads and filters
 * the rows and passes them to _render_notes_async() to be drawn in chunks. Each render takes a new
 * token that goes with its chunks. Hidden pages and boards still too small put the render off
 * through _defer_render(). Signals of the cards come back here to open, delete or store a note.
 */
#include "pellio/ui/notes/notes_page.h"

#include "pellio/core/foundation/error_report.h"
#include "pellio/core/foundation/i18n.h"
#include "pellio/core/foundation/ignore_failure.h"
#include "pellio/core/foundation/note_colors.h"
#include "pellio/core/foundation/seam.h"
#include "pellio/core/notes/note_search.h"
#include "pellio/ui/dialogs/dialog_common.h"
#include "pellio/ui/dialogs/note_editor.h"
#include "pellio/ui/dialogs/page_title.h"
#include "pellio/ui/notes/note_board.h"
#include "pellio/ui/notes/note_card.h"
#include "pellio/ui/session/session.h"
#include "pellio/ui/style/metrics.h"
#include "pellio/ui/style/rounded_frame.h"
#include "pellio/ui/style/styled_button.h"
#include "pellio/ui/style/text_style.h"
#include "pellio/ui/style/theme.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace pellio {

namespace {

bool dark_mode()
{
    const QString mode = appearance_mode();
    return mode.isEmpty() || mode.toLower().startsWith(QLatin1StringView("dark"));
}

// The cork's colour follows the appearance mode the page is built in; a missing mode is dark.
QColor board_colour()
{
    return QColor::fromString(dark_mode() ? QLatin1StringView("#9A6B3A") : QLatin1StringView("#E7D2B8"));
}

// The empty board's text: pale on the dark cork, dark brown on the light one (6.7 : 1).
QColor board_text_colour()
{
    return dark_mode() ? QColor(0xF3, 0xE6, 0xD8) : QColor(0x5C, 0x3D, 0x1E);
}

}  // namespace

NotesPage::NotesPage(QWidget* parent, Session* session)
    : QFrame(parent), _session(session), db(&session->library())
{
    setObjectName(QStringLiteral("notes_page"));

    QVBoxLayout* page_layout = new_page_layout(this);
    _build_header(page_layout);
    container = add_page_container(this, page_layout);
    auto* inner = static_cast<QVBoxLayout*>(container->layout());
    board = new NoteBoard(container, board_colour(), THEME.color(ColorRole::panel));
    inner->addWidget(board);
    // Connected last, since the handlers use the board and the header widgets.
    _follow_library();
}

NotesPage::~NotesPage() = default;

void NotesPage::_follow_library()
{
    connect(db, &Library::notes_changed, this, [this](const LibraryChange& change) {
        // A card dragged by the person is already where the move put it.
        if (change.kind == LibraryChange::Kind::moved) {
            return;
        }
        // Caught here because an exception must not travel through Qt's signal delivery.
        try {
            render();
        } catch (const std::exception& e) {
            report_error(window(), e);
        }
    });
    connect(_session, &Session::language_changed, this, [this] { apply_language(); });
}

void NotesPage::_build_header(QVBoxLayout* page_layout)
{
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("header"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 10);
    row->setSpacing(0);

    const PageTitle title = build_page_title(header, t(QStringLiteral("sticky_notes")));
    QWidget* title_row = title.row;
    header_label = title.label;
    title.layout->addStretch(1);

    const QString placeholder = t(QStringLiteral("search_notes_placeholder"));
    search_entry = styled_entry(header, placeholder, placeholder);
    search_entry->setObjectName(QStringLiteral("search_entry"));
    search_entry->setFixedWidth(320);
    // Every keystroke and deletion redraws at once.
    // A board that cannot be read stays cleared; the next render tries again.
    connect(search_entry, &QLineEdit::textChanged, this, [this] { ignore_failure([this] { render(); }); });

    btn_new_note = new NeonButton(header, t(QStringLiteral("new_note")));
    btn_new_note->setObjectName(QStringLiteral("btn_new_note"));
    btn_new_note->setFixedSize(ACTION_BUTTON_WIDTH, CONTROL_HEIGHT);
    btn_new_note->setCursor(Qt::PointingHandCursor);
    connect(btn_new_note, &QAbstractButton::clicked, this, [this] { add_note(); });

    color_opt = styled_option_menu(header);
    color_opt->setObjectName(QStringLiteral("color_opt"));
    for (const NoteColor& colour : NOTE_COLORS) {
        // The name shown is also the value: new_color_var() returns it and add_note() stores it,
        // so translating the items would change what is stored.
        color_opt->addItem(QString::fromLatin1(colour.name));
    }
    color_opt->setCurrentIndex(0);
    color_opt->setFixedWidth(140);
    color_opt->setCursor(Qt::PointingHandCursor);
    color_opt->setAccessibleName(t(QStringLiteral("a11y_note_colour")));

    // The title gives way in a narrow window; the controls keep their sizes.
    title_row->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title_row->setMinimumWidth(26);
    row->addWidget(title_row, 1);
    row->addSpacing(12);
    row->addWidget(search_entry);
    row->addStretch(0);
    row->addSpacing(CONTROL_GAP);
    row->addWidget(btn_new_note);
    row->addSpacing(CONTROL_GAP);
    row->addWidget(color_opt);
    page_layout->addWidget(header);

    setTabOrder(search_entry, btn_new_note);
    setTabOrder(btn_new_note, color_opt);
}

QString NotesPage::search_var() const
{
    return search_entry->text();
}

QString NotesPage::new_color_var() const
{
    return color_opt->currentText();
}

// The page is the timer's context, so a call still waiting when the page is destroyed is dropped.
void NotesPage::_render_later(int delay_ms)
{
    // Nobody to tell from the event loop; the board keeps what it shows.
    QTimer::singleShot(delay_ms, this, [this] { ignore_failure([this] { render(); }); });
}

void NotesPage::_defer_render()
{
    // Capped so the count cannot grow while a page stays hidden. After a long hidden time it
    // stands at the limit, and the first visible render then accepts a small board without
    // waiting.
    _render_defer_tries = std::min(_render_defer_tries + 1, DEFER_LIMIT);
    _render_later(DEFER_MS);
}

void NotesPage::render()
{
    // Renewed before any early return, so that even a render put off leaves the chunks of the one
    // before with an outdated token.
    const QString token = _render_token.renew();

    // A hidden page keeps its cards and looks again later, for as long as it stays hidden.
    if (!isVisible()) {
        _defer_render();
        return;
    }

    // Cleared before the read: if list_notes() throws, the board is empty and the caller decides
    // whether to report or ignore it.
    board->clear();
    std::vector<NoteRow> rows = db->db().list_notes();
    // A search text that cannot be folded keeps every note.
    ignore_failure([&] { search_notes(rows, search_var()); });

    // Reached both when no note is stored and when the search leaves none.
    if (rows.empty()) {
        board->show_message(LANG == "en" ? QStringLiteral("No notes yet. Click '+ New Note' to create one.")
                                         : QStringLiteral("لا توجد ملاحظات بعد. انقر + لإضافة ملاحظة"),
                            board_text_colour());
        return;
    }

    // The board's real size needs the layouts settled, for instance right after the page is shown.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const int bw = std::max(1, board->width());
    const int bh = std::max(1, board->height());
    // Too small a board is taken for one not laid out yet and tried again, until DEFER_LIMIT tries
    // are used up; then the cards are drawn at whatever size there is.
    if ((bw < MIN_BOARD || bh < MIN_BOARD) && _render_defer_tries < DEFER_LIMIT) {
        _defer_render();
        return;
    }
    _render_defer_tries = 0;

    // A new style per render takes in the present theme, language and pixel ratio.
    _card_style = NoteCardStyle::from_theme(devicePixelRatioF());
    // The chunks share one unchanging copy of the rows, which lives as long as a pending chunk
    // holds it.
    _render_notes_async(std::make_shared<const std::vector<NoteRow>>(std::move(rows)), token);
}

void NotesPage::_render_notes_async(Rows rows, const QString& token, int start, int chunk)
{
    if (!rows) {
        return;
    }
    const int count = static_cast<int>(rows->size());
    // Captures locals by reference, so it must run before this call returns. The lambda that
    // continues captures by value, as it may run after.
    const auto draw = [&](int from, int to) {
        if (!_card_style) {
            _card_style = NoteCardStyle::from_theme(devicePixelRatioF());
        }
        // Placement and every later drag of these cards keep the size measured now.
        const QSize bounds(std::max(1, board->width()), std::max(1, board->height()));
        for (int i = from; i < to; ++i) {
            const NoteRow& row = (*rows)[static_cast<std::size_t>(i)];
            NoteCard* card = _make_card(row, bounds);
            // The constructor stores the place without going there, so this puts the card where it
            // belongs before the board takes it in.
            card->move(NoteCard::clamped(QPoint(row.pos_x, row.pos_y), bounds));
            board->add_card(card);
        }
        emit chunk_drawn(token, from, to);
    };
    run_chunk(this, _render_token, token, count, start, chunk, draw,
              [this, rows, token, chunk](int next) { _render_notes_async(rows, token, next, chunk); });
}

NoteCard* NotesPage::_make_card(const NoteRow& row, QSize bounds)
{
    auto* card = new NoteCard(board->sheet(), _card_style, row, bounds);
    const qint64 id = row.id;
    // The raw pointer holds because the card is itself the sender and cannot emit after its end.
    // The row it gives is the one read when the card was drawn.
    connect(card, &NoteCard::open_requested, this, [this, card] { _open_editor(card->row()); });
    connect(card, &NoteCard::delete_requested, this, [this, id] { delete_note(id); });
    connect(card, &NoteCard::dropped, this, [this, id](QPoint pos) { _store_position(id, pos); });
    return card;
}

void NotesPage::_store_position(qint64 note_id, QPoint pos)
{
    // The card stays where it was dropped; the next render shows the stored place.
    ignore_failure([&] { db->move_note(note_id, pos.x(), pos.y()); });
}

void NotesPage::_open_editor(const NoteRow& row)
{
    try {
        new NoteEditor(this, _session, row);
    } catch (const std::exception& e) {
        report_error(window(), e);
    }
}

void NotesPage::add_note()
{
    try {
        // The note is stored empty first and then read back, so the editor starts from the row the
        // database holds. If the row is gone by then, no editor opens.
        const qint64 id = db->add_note(QString(), new_color_var());
        if (const auto row = db->db().get_note(id)) {
            _open_editor(*row);
        }
    } catch (const std::exception& e) {
        report_error(window(), e);
    }
}

void NotesPage::delete_note(qint64 note_id)
{
    // The page may be destroyed while the question is open, so it is checked before db is touched.
    // note_id is a copy and stays valid even if a render removes the card.
    const QPointer<NotesPage> self(this);
    const bool yes =
        seam().ask_yes_no(window(), QStringLiteral("Confirm"), QStringLiteral("Delete this note?"));
    if (!yes || !self) {
        return;
    }
    try {
        db->delete_note(note_id);
    } catch (const std::exception& e) {
        report_error(window(), e);
    }
}

// Relabels the widgets in place, which keeps the typed search and the chosen colour. The cards
// take their button names from the style, so they need a new render, put off until this handler
// has returned.
void NotesPage::apply_language()
{
    header_label->setText(t(QStringLiteral("sticky_notes")));
    btn_new_note->setText(t(QStringLiteral("new_note")));
    const QString placeholder = t(QStringLiteral("search_notes_placeholder"));
    search_entry->setPlaceholderText(placeholder);
    search_entry->setAccessibleName(placeholder);
    color_opt->setAccessibleName(t(QStringLiteral("a11y_note_colour")));
    board->setAccessibleName(t(QStringLiteral("a11y_board")));
    _render_later(1);
}

}  // namespace pellio
