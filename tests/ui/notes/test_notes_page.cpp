// The notes board on the real main window and a fresh database: the empty state, the chunked
// render, placement and dragging, the header's actions, accessibility and the theme switch.
#include "support/contrast.h"
#include "support/notes_fixture.h"

#include "pellio/core/foundation/i18n.h"
#include "pellio/core/foundation/note_colors.h"
#include "pellio/ui/session/session.h"
#include "pellio/ui/style/theme.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QEnterEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

namespace pellio::testing {
namespace {

// Both invitations are spelled out here instead of being looked up in the translations, so a
// changed text in either language fails the tests that compare against them.
const QString EMPTY_EN = QStringLiteral("No notes yet. Click '+ New Note' to create one.");
const QString EMPTY_AR = QStringLiteral("لا توجد ملاحظات بعد. انقر + لإضافة ملاحظة");

// The event goes straight to `target` through sendEvent, with no hit testing: the widget gets it
// even when another card lies on top of it or the real pointer is elsewhere. `local` is in the
// target's own coordinates, and the global position is derived from it before the event is
// delivered.
void send_mouse(QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButtons buttons)
{
    const QPointF global = target->mapToGlobal(QPointF(local));
    QMouseEvent event(type, QPointF(local), global, Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Press, move by `delta` in steps, release: what a user's drag sends to the pressed widget.
void drag(QWidget* pressed, QPoint at, QPoint delta)
{
    // Press, moves and release all go to the same widget, as they do in Qt while a button is held.
    // The moves keep LeftButton in `buttons`, because a move without a held button would not be a
    // drag.
    send_mouse(pressed, QEvent::MouseButtonPress, at, Qt::LeftButton);
    constexpr int STEPS = 4;
    // Each step adds only the difference between two cumulative parts of `delta`, since the
    // widget's new position already holds the earlier ones. Rounding therefore cannot pile up: a
    // delta of 25 has the parts 6, 13, 19 and 25, so the steps are 6, 7, 6 and 6. This counts on
    // the widget following the pointer; for one that stays put, the steps do not add up.
    for (int i = 1; i <= STEPS; ++i) {
        // The pressed widget moves with the card, so the pointer is given in its current place.
        const QPoint target_global =
            pressed->mapToGlobal(at) + delta * i / STEPS - (i > 1 ? delta * (i - 1) / STEPS : QPoint());
        send_mouse(pressed, QEvent::MouseMove, pressed->mapFromGlobal(target_global), Qt::LeftButton);
    }
    // The two mappings cancel out, so the release arrives at `at` in the widget's present place
    // and adds no movement after the last step.
    send_mouse(pressed, QEvent::MouseButtonRelease, pressed->mapFromGlobal(pressed->mapToGlobal(at)),
               Qt::NoButton);
}

using NotesPageTest = NotesTest;

TEST_F(NotesPageTest, EmptyBoardShowsTheInvitationInBothLanguagesAndAfterAFruitlessSearch)
{
    show_notes(0);
    QLabel* label = board()->message();
    EXPECT_EQ(label->text(), EMPTY_EN);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0xF3, 0xE6, 0xD8));
    // The tolerance of 2 pixels absorbs the integer rounding of QRect::center() and of the label's
    // own size.
    EXPECT_NEAR(label->geometry().center().x(), board()->width() / 2.0, 2);
    EXPECT_NEAR(label->geometry().center().y(), board()->height() / 2.0, 2);

    app->set_language(QStringLiteral("ar"));
    // The lambda asks the board for its message at every poll and checks it for null, so the wait
    // does not depend on `label`, which was fetched before the language switch.
    ASSERT_TRUE(
        wait_until([&] { return board()->message() != nullptr && board()->message()->text() == EMPTY_AR; }));
    EXPECT_EQ(page()->findChild<QLabel*>(QStringLiteral("header_label"))->text(),
              QStringLiteral("الملاحظات"));
    EXPECT_EQ(page()->findChild<QLineEdit*>(QStringLiteral("search_entry"))->placeholderText(),
              QStringLiteral("ابحث في الملاحظات..."));
    app->set_language(QStringLiteral("en"));

    // With one note drawn the invitation has to go, so the message found after the search below
    // can only come from the search and not from the empty database.
    db()->add_note(QStringLiteral("Buy milk"), QStringLiteral("Yellow"));
    render_and_wait(1);
    auto* search = page()->findChild<QLineEdit*>(QStringLiteral("search_entry"));
    search->setText(QStringLiteral("bread"));  // renders at once, no delay
    ASSERT_NE(board()->message(), nullptr);
    EXPECT_EQ(board()->message()->text(), EMPTY_EN);
    EXPECT_TRUE(board()->cards().empty());
}

TEST_F(NotesPageTest, SearchIgnoresCaseAndOuterSpacesAndMatchesInsideWordsOfTheContentOnly)
{
    db()->add_note(QStringLiteral("Call the PLUMBER"), QStringLiteral("Red"));
    db()->add_note(QStringLiteral("Straße fegen"), QStringLiteral("Blue"));
    db()->add_note(QStringLiteral("nothing here"), QStringLiteral("Green"));
    show_notes(3);
    auto* search = page()->findChild<QLineEdit*>(QStringLiteral("search_entry"));
    // Spaces around the text are dropped before matching, so three spaces count as no search and
    // find all 3 notes. "STRASSE" finds nothing because ignoring case does not turn ß into ss.
    // "red" finds nothing although the first note is red, since only the content is searched.
    const struct {
        const char* text;
        int found;
    } cases[] = {{"  plumb  ", 1}, {"UMBE", 1}, {"STRASSE", 0}, {"straße", 1}, {"red", 0}, {"   ", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        search->setText(QString::fromUtf8(c.text));
        wait_drawn(c.found);
        EXPECT_EQ(static_cast<int>(cards().size()), c.found);
    }
}

TEST_F(NotesPageTest, ThirteenNotesAreDrawnInChunksOfSixSixAndOneLaterCardsOnTop)
{
    for (int i = 0; i < 13; ++i) {
        db()->add_note(QStringLiteral("note %1").arg(i), QStringLiteral("Yellow"));
    }
    show_notes(13);
    // Recording starts after the first drawing has finished, so `chunks` holds the ranges of the
    // second render alone.
    record_chunks();
    render_and_wait(13);
    const QString token = *NotesPageTestAccess::token(page());
    // The ranges are half open: 13 notes give 0 to 6, 6 to 12 and a last one of a single card, 12
    // to 13. The token is the page's current one after the render, so equal tokens show that one
    // render drew all three.
    EXPECT_EQ(chunks, (std::vector<Chunk>{{token, 0, 6}, {token, 6, 12}, {token, 12, 13}}));
    // Drawn in list order (newest first here), each later card above the earlier ones.
    const std::vector<NoteRow> rows = db()->list_notes();
    // Qt paints child widgets in the order of this list, the last on top. Index i for card i
    // therefore checks the stacking, and also that no other child of the canvas lies below the
    // cards.
    const QObjectList& stack = cards().front()->parentWidget()->children();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(cards()[i]->row().id, rows[i].id);
        EXPECT_EQ(stack.indexOf(cards()[i]), static_cast<qsizetype>(i));
    }
}

TEST_F(NotesPageTest, ANewerRenderSupersedesTheRestOfALongOne)
{
    for (int i = 0; i < 30; ++i) {
        db()->add_note(QStringLiteral("note %1").arg(i), QStringLiteral("Blue"));
    }
    show_notes(30);
    record_chunks();
    // The second render() must follow without a turn of the event loop in between. The first one
    // has then drawn cards 0 to 6 only, and its other four chunks are still outstanding.
    page()->render();
    const QString first = *NotesPageTestAccess::token(page());
    ASSERT_EQ(chunks.size(), 1u);  // the first chunk is drawn at once
    page()->render();
    const QString second = *NotesPageTestAccess::token(page());
    wait_drawn(30);
    // A chunk left over from the first render could still arrive after the thirtieth card, so the
    // loop runs a little longer before the record is examined.
    pump(30);
    std::vector<Chunk> of_first;
    for (const Chunk& c : chunks) {
        if (c.token == first) {
            of_first.push_back(c);
        }
    }
    EXPECT_EQ(of_first, (std::vector<Chunk>{{first, 0, 6}}));
    EXPECT_EQ(chunks.back(), (Chunk{second, 24, 30}));
    // Exactly 30 and not 36: the six cards the first render had already drawn are gone from the
    // board.
    EXPECT_EQ(cards().size(), 30u);
}

TEST_F(NotesPageTest, PreviewTrimsThenCutsAfter220Characters)
{
    const QString c220(220, u'a');
    const QString emoji220 = QString(219, u'b') + QStringLiteral("😀");
    // The first content has 226 characters but 220 after trimming, so it gets no ellipsis; cutting
    // before trimming would fail here. The second has 221 after trimming and loses its "z". The
    // emoji is a surrogate pair, so a limit counted in UTF-16 units would wrongly shorten the
    // third and could split the pair.
    const struct {
        QString content;
        QString preview;
    } cases[] = {
        {QStringLiteral("  \n") + c220 + QStringLiteral(" \n "), c220},
        {QStringLiteral(" ") + c220 + QStringLiteral("z "), c220 + QStringLiteral("…")},
        {emoji220, emoji220},  // 220 characters, 221 UTF-16 units
        {emoji220 + QStringLiteral("c"), emoji220 + QStringLiteral("…")},
        {QStringLiteral("   "), QString()},
        {QStringLiteral("line one\nline two"), QStringLiteral("line one\nline two")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(note_preview(c.content), c.preview) << c.content.size();
    }
    // The card must show the same shortened text as the free function, so the case that is both
    // trimmed and cut goes through the database and the board as well.
    const qint64 id = db()->add_note(cases[1].content, QStringLiteral("Green"));
    show_notes(1);
    EXPECT_EQ(card_of(id)->preview(), cases[1].preview);
}

TEST_F(NotesPageTest, UnknownOrEmptyColourIsDrawnAsYellow)
{
    const qint64 odd = db()->add_note(QStringLiteral("odd"), QStringLiteral("Red"));
    const qint64 empty = db()->add_note(QStringLiteral("empty"), QStringLiteral("Red"));
    // The values are written by SQL after the notes were added in a valid colour, so the test
    // reaches the drawing code without depending on what add_note() accepts.
    exec("UPDATE notes SET color = ? WHERE id = ?", {QStringLiteral("Purple"), QString::number(odd)});
    exec("UPDATE notes SET color = ? WHERE id = ?", {QString(), QString::number(empty)});
    show_notes(2);
    const QColor yellow = QColor::fromString(QLatin1StringView(NOTE_COLORS[0].accent));
    for (const qint64 id : {odd, empty}) {
        const QImage image = card_of(id)->grab().toImage();
        EXPECT_EQ(QColor(image.pixel(110, 150)), yellow) << id;
        auto* preview = card_of(id)->findChild<QWidget*>(QStringLiteral("preview"));
        ASSERT_NE(preview, nullptr);
    }
}

// Sizes the window so that the board measures exactly `size`.
void size_board(App* app, NoteBoard* board, QSize size)
{
    // A maximised window would not follow resize(), so the window is first put back to its normal
    // state.
    app->setWindowState(Qt::WindowNoState);
    // The window is changed by what the board still lacks, which allows for the header and margins
    // without knowing their size. Layouts and window managers may settle late or adjust the
    // request, hence up to five rounds with the event loop running between them.
    for (int i = 0; i < 5 && board->size() != size; ++i) {
        app->resize(app->size() + size - board->size());
        pump(20);
    }
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller goes on
    // with a board of the wrong size and its positions fail as well.
    ASSERT_EQ(board->size(), size);
}

TEST_F(NotesPageTest, StoredPlaceBeyondTheBoardIsDrawnClampedToTheBoardAsItIsNowAndStaysStored)
{
    const qint64 far = db()->add_note(QStringLiteral("far"), QStringLiteral("Red"));
    const qint64 near = db()->add_note(QStringLiteral("near"), QStringLiteral("Red"));
    db()->update_note_position(far, 5000, 5000);
    db()->update_note_position(near, -30, 70);
    show_notes(2);
    size_board(app, board(), QSize(1000, 700));
    render_and_wait(2);
    // The largest place is the board's width less 160 and its height less 140, here 1000 - 160 =
    // 840 and 700 - 140 = 560. The smallest is 0, so -30 becomes 0 while 70 is kept.
    EXPECT_EQ(card_of(far)->pos(), QPoint(840, 560));
    EXPECT_EQ(card_of(near)->pos(), QPoint(0, 70));
    EXPECT_EQ(stored(far)->pos_x, 5000);
    EXPECT_EQ(stored(far)->pos_y, 5000);

    // A smaller window keeps the card on the board and drags it within the new size; a larger
    // one gives it its place back. Neither redraws nor stores anything.
    size_board(app, board(), QSize(900, 650));
    EXPECT_EQ(card_of(far)->pos(), QPoint(740, 510));
    EXPECT_EQ(card_of(far)->bounds(), QSize(900, 650));
    EXPECT_EQ(card_of(near)->pos(), QPoint(0, 70));
    // The drag replaces the stored x of -30 by 900 - 160 = 740, the edge of the board as it is
    // now. From here on this card returns to 740 and no longer to 0 when the board grows.
    drag(card_of(near), QPoint(100, 140), QPoint(3000, 0));
    EXPECT_EQ(card_of(near)->pos(), QPoint(740, 70));
    size_board(app, board(), QSize(800, 620));
    EXPECT_EQ(card_of(far)->pos(), QPoint(640, 480));
    EXPECT_EQ(card_of(near)->pos(), QPoint(640, 70));
    size_board(app, board(), QSize(1000, 700));
    // Both places are worked out again from the stored values and not from the last drawn ones:
    // 5000 is clamped to 840, while 740 fits and is used as it stands. Clamping the drawn place
    // would have left both cards at 640.
    EXPECT_EQ(card_of(far)->pos(), QPoint(840, 560));
    EXPECT_EQ(card_of(near)->pos(), QPoint(740, 70));
    EXPECT_EQ(stored(far)->pos_x, 5000);
    EXPECT_EQ(stored(near)->pos_x, 740);
}

TEST_F(NotesPageTest, DragStopsAtTheBoundsOfItsRenderAndStoresThePlaceOnRelease)
{
    const qint64 id = db()->add_note(QStringLiteral("drag me"), QStringLiteral("Yellow"));
    show_notes(1);
    size_board(app, board(), QSize(1000, 700));
    render_and_wait(1);
    NoteCard* card = card_of(id);
    ASSERT_EQ(card->pos(), QPoint(40, 40));

    // By the card itself, far to the right: its left edge stops at bw - 160.
    drag(card, QPoint(100, 140), QPoint(3000, 25));
    // Each axis is limited by itself: x stops at 840 while y still takes the full 25 pixels, from
    // 40 to 65.
    EXPECT_EQ(card->pos(), QPoint(840, 65));
    EXPECT_EQ(stored(id)->pos_x, 840);
    EXPECT_EQ(stored(id)->pos_y, 65);

    // By the preview and by the pin dot, back left and up beyond the edges.
    auto* preview = card->findChild<QWidget*>(QStringLiteral("preview"));
    // The events are sent to the card at a point within the preview. The place starts from the
    // clamped 840 and not from where the pointer would have gone, so 840 - 300 = 540 and 65 - 20 =
    // 45.
    drag(card, preview->geometry().center(), QPoint(-300, -20));
    EXPECT_EQ(card->pos(), QPoint(540, 45));
    drag(card, NoteCard::PIN_DOT.center(), QPoint(-5000, -5000));
    EXPECT_EQ(card->pos(), QPoint(0, 0));
    EXPECT_EQ(stored(id)->pos_x, 0);
    EXPECT_EQ(stored(id)->pos_y, 0);

    // The buttons do not start a drag.
    drag(card->open_button(), QPoint(5, 5), QPoint(200, 200));
    EXPECT_EQ(card->pos(), QPoint(0, 0));
}

// What the screen shows of the board, as painted bit by bit since the render.
QImage board_on_screen(NoteBoard* board)
{
    // Pending repaints have to reach the screen before it is captured, otherwise the picture would
    // show the state before the last change.
    pump(20);
    QWidget* window = board->window();
    const QPixmap screen = window->screen()->grabWindow(window->winId());
    const qreal dpr = screen.devicePixelRatio();
    // The captured image is measured in device pixels and the widget in logical ones, so both the
    // offset and the size are scaled by the device pixel ratio.
    const QRect at(board->mapTo(window, QPoint()) * dpr, board->size() * dpr);
    return screen.toImage().copy(at).convertToFormat(QImage::Format_RGB32);
}

// grab() renders the board and its children from scratch. Where the screen differs from this
// picture, a partial repaint has left old pixels behind. Both pictures are converted to RGB32 so
// that they compare in one format.
QImage board_painted_anew(NoteBoard* board)
{
    return board->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST_F(NotesPageTest, RoundedCornersShowWhatLiesBeneathAfterRendersDragsAndRaises)
{
    // Bottom to top: a blue card, then a green and a red one in the same place overlapping it.
    const qint64 low = db()->add_note(QStringLiteral("low"), QStringLiteral("Blue"));
    const qint64 mid = db()->add_note(QStringLiteral("mid"), QStringLiteral("Green"));
    const qint64 top = db()->add_note(QStringLiteral("top"), QStringLiteral("Red"));
    db()->update_note_position(low, 100, 100);
    db()->update_note_position(mid, 150, 150);
    db()->update_note_position(top, 150, 150);
    // The list runs from newest to oldest and later cards lie higher, so the oldest time puts the
    // red card on top. The times are set after the positions, so that moving the notes cannot
    // change this order.
    exec("UPDATE notes SET updated_at = '2022-01-01 00:00:00' WHERE id = ?", {QString::number(low)});
    exec("UPDATE notes SET updated_at = '2021-01-01 00:00:00' WHERE id = ?", {QString::number(mid)});
    exec("UPDATE notes SET updated_at = '2020-01-01 00:00:00' WHERE id = ?", {QString::number(top)});
    show_notes(3);
    size_board(app, board(), QSize(1000, 700));
    render_and_wait(3);
    ASSERT_EQ(cards().back(), card_of(top));
    const auto accent = [](const char* name) {
        return QColor::fromString(QLatin1StringView(note_color(QString::fromLatin1(name)).accent)).rgb();
    };

    QImage shown = board_on_screen(board());
    EXPECT_EQ(shown, board_painted_anew(board()));
    // The corner pixel of the red card, outside its rounding, over the pile and the blue card.
    EXPECT_EQ(shown.pixel(150, 150), accent("Blue"));

    // The blue card raised by a click now covers the pile with its lower right corner.
    NoteCard* blue = card_of(low);
    send_mouse(blue, QEvent::MouseButtonPress, QPoint(30, 100), Qt::LeftButton);
    send_mouse(blue, QEvent::MouseButtonRelease, QPoint(30, 100), Qt::NoButton);
    shown = board_on_screen(board());
    EXPECT_EQ(shown, board_painted_anew(board()));
    // This is the last pixel of the blue card's own rectangle, outside its rounding. The pile
    // starts 50 pixels further right and down, so the red card lies beneath it.
    EXPECT_EQ(shown.pixel(100 + NoteCard::WIDTH - 1, 100 + NoteCard::HEIGHT - 1), accent("Red"));
    // Then dragged away: the corners of the pile show the cork again.
    drag(blue, QPoint(30, 100), QPoint(500, 0));
    ASSERT_EQ(blue->pos(), QPoint(600, 100));
    shown = board_on_screen(board());
    EXPECT_EQ(shown, board_painted_anew(board()));
    EXPECT_EQ(shown.pixel(150, 150), board()->fill().rgb());

    // The red card dragged off the pile onto bare cork, then back half over the green one.
    drag(card_of(top), QPoint(100, 140), QPoint(300, 300));
    ASSERT_EQ(card_of(top)->pos(), QPoint(450, 450));
    shown = board_on_screen(board());
    EXPECT_EQ(shown, board_painted_anew(board()));
    EXPECT_EQ(shown.pixel(450, 450), board()->fill().rgb());
    drag(card_of(top), QPoint(100, 140), QPoint(-200, -200));
    ASSERT_EQ(card_of(top)->pos(), QPoint(250, 250));
    EXPECT_EQ(board_on_screen(board()), board_painted_anew(board()));
}

TEST_F(NotesPageTest, CardButtonsAreDrawnInTheirHoverColourUnderThePointer)
{
    const qint64 id = db()->add_note(QStringLiteral("x"), QStringLiteral("Yellow"));
    show_notes(1);
    NoteCard* card = card_of(id);
    const struct {
        QAbstractButton* button;
        ColorRole fill, hover;
    } cases[] = {{card->open_button(), ColorRole::panel2, ColorRole::hover},
                 {card->delete_button(), ColorRole::danger_btn_fg, ColorRole::danger_btn_hover}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button->objectName().toStdString());
        // The point is relative to the card because the whole card is grabbed, not the button. The
        // button is thus checked as the card shows it.
        const QPoint inside = c.button->geometry().topLeft() + QPoint(6, 14);
        const auto shown = [&] { return QColor(card->grab().toImage().pixel(inside)); };
        EXPECT_EQ(shown(), THEME.color(c.fill));
        // The enter and leave events are sent by hand, so the result does not depend on where the
        // real pointer is.
        QEnterEvent enter{QPointF(5, 5), QPointF(5, 5), QPointF(5, 5)};
        QApplication::sendEvent(c.button, &enter);
        EXPECT_EQ(shown(), THEME.color(c.hover));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(c.button, &leave);
        EXPECT_EQ(shown(), THEME.color(c.fill));
    }

    // Reached by keyboard, a button shows the dotted ring inside its border.
    app->activateWindow();
    QAbstractButton* open = card->open_button();
    open->setFocus(Qt::TabFocusReason);
    // A widget has focus only while its window is active, and activation comes from the window
    // system at some later time, so it must be waited for.
    ASSERT_TRUE(wait_until([&] { return open->hasFocus(); }));
    app->setAttribute(Qt::WA_KeyboardFocusChange, true);  // as a Tab key press leaves it
    const QRect at = open->geometry();
    const QImage focused = card->grab().toImage().copy(at);
    open->clearFocus();
    const QImage plain = card->grab().toImage().copy(at);
    EXPECT_NE(focused, plain);
}

TEST_F(NotesPageTest, AClickWithoutMovementStoresThePlaceRaisesTheCardAndMakesItNewest)
{
    const qint64 older = db()->add_note(QStringLiteral("older"), QStringLiteral("Red"));
    const qint64 newer = db()->add_note(QStringLiteral("newer"), QStringLiteral("Red"));
    db()->update_note_position(older, 60, 60);
    db()->update_note_position(newer, 80, 80);
    // The first statement gives both notes the same old time and the second makes `newer` later,
    // so `older` is last in the list and is drawn on top.
    exec("UPDATE notes SET updated_at = '2020-01-01 00:00:00'");
    exec("UPDATE notes SET updated_at = '2021-01-01 00:00:00' WHERE id = ?", {QString::number(newer)});
    show_notes(2);
    NoteCard* card = card_of(older);  // drawn last, so on top
    ASSERT_EQ(cards().back(), card);
    NoteCard* other = card_of(newer);

    send_mouse(other, QEvent::MouseButtonPress, QPoint(30, 100), Qt::LeftButton);
    const QObjectList& stack = card->parentWidget()->children();
    EXPECT_GT(stack.indexOf(other), stack.indexOf(card));  // raised on press
    send_mouse(other, QEvent::MouseButtonRelease, QPoint(30, 100), Qt::NoButton);
    EXPECT_EQ(db()->list_notes().front().id, newer);
    // Both times are levelled again before the second click. They count whole seconds, so two
    // clicks within one second could otherwise tie and leave the order to chance.
    exec("UPDATE notes SET updated_at = '2020-01-01 00:00:00'");

    send_mouse(card, QEvent::MouseButtonPress, QPoint(30, 100), Qt::LeftButton);
    send_mouse(card, QEvent::MouseButtonRelease, QPoint(30, 100), Qt::NoButton);
    const std::vector<NoteRow> rows = db()->list_notes();
    EXPECT_EQ(rows.front().id, older);
    EXPECT_NE(rows.front().updated_at, QStringLiteral("2020-01-01 00:00:00"));
    EXPECT_EQ(rows.front().pos_x, 60);
    EXPECT_EQ(rows.front().pos_y, 60);
}

TEST_F(NotesPageTest, AFailedStoreOfADraggedCardIsSilent)
{
    const qint64 id = db()->add_note(QStringLiteral("x"), QStringLiteral("Red"));
    show_notes(1);
    NoteCard* card = card_of(id);
    // Without its table the store on release must fail, while the card, already drawn, can still
    // be moved. It ends at 40 + 50 and 40 + 30, and no message box is asked for.
    exec("DROP TABLE notes");
    drag(card, QPoint(100, 100), QPoint(50, 30));
    EXPECT_EQ(card->pos(), QPoint(90, 70));
    EXPECT_TRUE(scripted().calls.empty());
}

TEST_F(NotesPageTest, RenderWhileTheLinksPageIsShownWaitsUntilTheNotesPageIsShown)
{
    db()->add_note(QStringLiteral("a"), QStringLiteral("Red"));
    db()->add_note(QStringLiteral("b"), QStringLiteral("Blue"));
    ASSERT_FALSE(page()->isVisible());
    page()->render();
    // 400 ms leave room for about eight tries at 50 ms each; asking for only three below keeps the
    // test steady on a slow machine.
    pump(400);
    EXPECT_TRUE(cards().empty());
    EXPECT_EQ(board()->message(), nullptr);
    // Deferred every 50 ms meanwhile.
    EXPECT_GE(NotesPageTestAccess::defer_tries(page()), 3);
    app->show_page(QStringLiteral("notes"));
    wait_drawn(2);
}

// The invitation on an empty board is readable on the light cork (it was pale on pale).
TEST_F(NotesPageTest, TheEmptyBoardTextIsReadableOnTheLightCork)
{
    // The theme is set before the page is built, so the page takes its colours from the light one
    // from the start. The label appears because the database has no notes.
    pellio::set_theme(QStringLiteral("light"));
    set_appearance_mode(QStringLiteral("Light"));
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* light = new NotesPage(&window, app->session());
    layout->addWidget(light);
    window.resize(1000, 700);
    window.show();
    pump(20);
    light->render();
    auto* label = light->findChild<QLabel*>(QStringLiteral("empty_label"));
    ASSERT_NE(label, nullptr);
    const QColor cork = QColor::fromString(QStringLiteral("#E7D2B8"));
    // 4.5 to 1 is the least contrast that WCAG level AA asks of normal text.
    EXPECT_GE(contrast_ratio(label->palette().color(QPalette::WindowText), cork), 4.5);
}

TEST_F(NotesPageTest, SmallBoardIsMeasuredAgainAtMostTwentyTimesThenDrawn)
{
    db()->add_note(QStringLiteral("a"), QStringLiteral("Red"));
    // A page of its own in a window too low for a usable board.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* small = new NotesPage(&window, app->session());
    layout->addWidget(small);
    window.resize(700, 260);
    window.show();
    pump(20);
    auto* small_board = small->findChild<NoteBoard*>(QStringLiteral("board"));
    ASSERT_LT(small_board->height(), 200);

    small->render();
    EXPECT_TRUE(small_board->cards().empty());
    bool drawn_early = false;
    ASSERT_TRUE(wait_until(
        [&] {
            // The poll does two jobs: it waits for the twentieth try and notes any card seen
            // before it. Drawing sets the count back to 0, so the poll must be quicker than one
            // try, or it would miss the 20.
            if (NotesPageTestAccess::defer_tries(small) < 20 && !small_board->cards().empty()) {
                drawn_early = true;
            }
            return NotesPageTestAccess::defer_tries(small) == 20;
        },
        3000));
    EXPECT_FALSE(drawn_early);
    ASSERT_TRUE(wait_until([&] { return !small_board->cards().empty(); }));
    EXPECT_EQ(NotesPageTestAccess::defer_tries(small), 0);
    // After the last try the page makes do with the board it has, and the card's bounds are the
    // real, too small height and not some minimum.
    EXPECT_EQ(small_board->cards().front()->bounds().height(), small_board->height());
}

TEST_F(NotesPageTest, DeleteAsksAndNoKeepsTheNoteYesRemovesIt)
{
    const qint64 keep = db()->add_note(QStringLiteral("keep"), QStringLiteral("Red"));
    const qint64 gone = db()->add_note(QStringLiteral("gone"), QStringLiteral("Red"));
    show_notes(2);

    // The answer has to be in place before the click, because click() runs the whole handler,
    // question included, before it returns.
    scripted().yes_no_answers = {false};
    card_of(gone)->delete_button()->click();
    ASSERT_EQ(scripted().calls_of(QStringLiteral("question")).size(), 1u);
    EXPECT_EQ(scripted().calls_of(QStringLiteral("question"))[0].title, QStringLiteral("Confirm"));
    EXPECT_EQ(scripted().calls_of(QStringLiteral("question"))[0].text, QStringLiteral("Delete this note?"));
    EXPECT_EQ(db()->list_notes().size(), 2u);

    scripted().yes_no_answers = {true};
    card_of(gone)->delete_button()->click();
    wait_drawn(1);
    ASSERT_EQ(db()->list_notes().size(), 1u);
    EXPECT_EQ(db()->list_notes()[0].id, keep);
    EXPECT_EQ(card_of(gone), nullptr);

    // A failure of the deletion is shown in "Error".
    scripted().yes_no_answers = {true};
    // Closing the database makes the deletion fail after the question was answered with yes. It
    // comes last since nothing after it can read the notes.
    db()->close();
    card_of(keep)->delete_button()->click();
    ASSERT_EQ(scripted().calls_of(QStringLiteral("error")).size(), 1u);
    EXPECT_EQ(scripted().calls_of(QStringLiteral("error"))[0].title, QStringLiteral("Error"));
}

TEST_F(NotesPageTest, NewNoteInRedIsCreatedAtTheNextDefaultPlaceAndOpened)
{
    // Six existing notes take the new one past the first row of five: its index 6 gives column 1
    // and row 1, so x is 210 and y is 180. Fewer would leave the row at 0 and its step of 140
    // untested.
    for (int i = 0; i < 6; ++i) {
        db()->add_note(QStringLiteral("n%1").arg(i), QStringLiteral("Yellow"));
    }
    show_notes(6);
    page()->findChild<QComboBox*>(QStringLiteral("color_opt"))->setCurrentText(QStringLiteral("Red"));
    page()->findChild<QAbstractButton*>(QStringLiteral("btn_new_note"))->click();

    const std::vector<NoteRow> rows = db()->list_notes();
    ASSERT_EQ(rows.size(), 7u);
    const NoteRow& made = rows.front();
    EXPECT_EQ(made.color, QStringLiteral("Red"));
    EXPECT_EQ(made.content, QString());
    EXPECT_EQ(made.pos_x, 40 + (6 % 5) * 170);
    EXPECT_EQ(made.pos_y, 40 + (6 / 5) * 140);
    wait_drawn(7);
    EXPECT_NE(card_of(made.id), nullptr);
    NoteEditor* editor = open_editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->findChild<QComboBox*>(QStringLiteral("color_opt"))->currentText(),
              QStringLiteral("Red"));
    EXPECT_TRUE(editor->isModal() || editor->windowModality() != Qt::NonModal);
}

TEST_F(NotesPageTest, CardOpensTheEditorByItsButtonAndByDoubleClickButNotOnThePinDot)
{
    const qint64 id = db()->add_note(QStringLiteral("hello"), QStringLiteral("Blue"));
    show_notes(1);
    card_of(id)->open_button()->click();
    NoteEditor* editor = open_editor();
    ASSERT_NE(editor, nullptr);
    editor->close();
    pump(10);
    ASSERT_EQ(open_editor(), nullptr);

    NoteCard* card = card_of(id);
    QTest::mouseDClick(card, Qt::LeftButton, Qt::NoModifier, NoteCard::PIN_DOT.center());
    EXPECT_EQ(open_editor(), nullptr);
    wait_drawn(1);
    // The card is looked up again after the wait, as a redraw in the meantime may have put a new
    // object in its place.
    card = card_of(id);
    auto* preview = card->findChild<QWidget*>(QStringLiteral("preview"));
    QTest::mouseDClick(card, Qt::LeftButton, Qt::NoModifier, preview->geometry().center());
    ASSERT_NE(open_editor(), nullptr);
    EXPECT_EQ(open_editor()->findChild<QPlainTextEdit*>(QStringLiteral("text"))->toPlainText(),
              QStringLiteral("hello"));
}

TEST_F(NotesPageTest, CardsAreReadableThroughTheAccessibilityInterfaceInBothLanguages)
{
    const qint64 id = db()->add_note(QStringLiteral("  Water the plants  "), QStringLiteral("Green"));
    show_notes(1);
    auto* preview = card_of(id)->findChild<QWidget*>(QStringLiteral("preview"));
    QAccessibleInterface* label = QAccessible::queryAccessibleInterface(preview);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->role(), QAccessible::StaticText);
    // The accessible name is the trimmed text, without the two spaces stored on either side.
    EXPECT_EQ(label->text(QAccessible::Name), QStringLiteral("Water the plants"));

    const struct {
        const char* lang;
        QString open, del;
    } cases[] = {{"en", QStringLiteral("Open note"), QStringLiteral("Delete note")},
                 {"ar", QStringLiteral("فتح الملاحظة"), QStringLiteral("حذف الملاحظة")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        app->set_language(QString::fromLatin1(c.lang));
        pump(10);
        // The card is fetched only after the language switch and a full render, so its names and
        // tool tips are those of the new language.
        render_and_wait(1);
        NoteCard* card = card_of(id);
        for (const auto& [button, name] :
             {std::pair{card->open_button(), c.open}, {card->delete_button(), c.del}}) {
            EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), name);
            EXPECT_EQ(button->toolTip(), name);
            EXPECT_EQ(button->focusPolicy(), Qt::StrongFocus);
        }
    }
}

TEST_F(NotesPageTest, ThemeSwitchFromTheNotesPageEndsOnANewNotesPageInTheNewBoardColour)
{
    db()->add_note(QStringLiteral("a"), QStringLiteral("Red"));
    show_notes(1);
    EXPECT_EQ(board()->fill(), QColor(0x9A, 0x6B, 0x3A));
    // A QPointer turns null when its object is destroyed, so the check below shows that the old
    // page was deleted and not merely hidden.
    const QPointer<NotesPage> before = page();
    app->set_theme(QStringLiteral("light"));
    ASSERT_TRUE(wait_until([&] { return !AppTestAccess::_theme_switching(app); }));
    EXPECT_TRUE(before.isNull());
    ASSERT_NE(page(), nullptr);
    EXPECT_EQ(AppTestAccess::active_page(app), page());
    EXPECT_EQ(board()->fill(), QColor(0xE7, 0xD2, 0xB8));
    // The test does not call render() on the new page: the note has to appear there as part of the
    // switch.
    wait_drawn(1);
}

}  // namespace
}  // namespace pellio::testing
