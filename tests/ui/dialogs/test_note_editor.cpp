// The note editor opened from the real notes board: what it shows from the row, what a save
// stores, its keys, its ways out and its keyboard order.
#include "support/contrast.h"
#include "support/notes_fixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

namespace pellio::testing {
namespace {

// Drives the note editor through the real board and checks the window, the database row and the
// board's cards after each action. A test adds rows through db(), calls open(), which draws the
// board and clicks the card's button, then reaches the editor's widgets by object name. Saves are
// judged by reading the row back with stored(), and redraws by the renders spy or by waiting on a
// card. Rows must exist before open() runs, because it waits for as many cards as there are stored
// notes.
class NoteEditorTest : public NotesTest {
protected:
    // Opens the editor on the note through its card's "⤢" and waits until it has the focus.
    NoteEditor* open(qint64 id)
    {
        // The tests write notes straight into the database, so the board has to be shown and drawn
        // here before a card can be looked up. The count handed to the wait is taken from the
        // database: with two stored notes it is 2.
        app->show_page(QStringLiteral("notes"));
        pump(5);
        render_and_wait(static_cast<int>(db()->list_notes().size()));
        NoteCard* card = card_of(id);
        // A missing card is recorded as a failure and returned as null, since a helper that
        // returns a value cannot use ASSERT. Callers therefore have to assert on the result before
        // they touch the editor.
        if (card == nullptr) {
            ADD_FAILURE() << "no card for note " << id;
            return nullptr;
        }
        card->open_button()->click();
        NoteEditor* editor = open_editor();
        EXPECT_NE(editor, nullptr);
        if (editor != nullptr) {
            // Key presses and focus checks depend on the editor being the active window, so the
            // helper waits for that before handing it over.
            editor->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(editor));
            // Created only once the editor is up, so draws made while opening are not counted. A
            // later count of 0 means the board has not redrawn since then.
            renders = std::make_unique<QSignalSpy>(page(), &NotesPage::chunk_drawn);
        }
        return editor;
    }

    // These lookups match both the widget type and its object name. Renaming a widget in the
    // editor makes findChild return null here, and the tests that dereference the result would
    // crash instead of failing cleanly.
    static QPlainTextEdit* text(NoteEditor* e)
    {
        return e->findChild<QPlainTextEdit*>(QStringLiteral("text"));
    }
    static QComboBox* colour(NoteEditor* e) { return e->findChild<QComboBox*>(QStringLiteral("color_opt")); }
    static QCheckBox* pin(NoteEditor* e) { return e->findChild<QCheckBox*>(QStringLiteral("pin_check")); }
    static QAbstractButton* button(NoteEditor* e, const char* name)
    {
        return e->findChild<QAbstractButton*>(QString::fromLatin1(name));
    }

    // Replaced on each successful open(), so a test that opens several editors in a loop starts
    // from zero each time.
    std::unique_ptr<QSignalSpy> renders;
};

TEST_F(NoteEditorTest, ShowsTheRowMaximisedWithItsHeader)
{
    const qint64 id = db()->add_note(QStringLiteral("text"), QStringLiteral("Blue"));
    // add_note is given only the text and the colour; the pin is set by this second call, whose
    // last argument is the pinned flag.
    db()->update_note(id, QStringLiteral("text"), QStringLiteral("Blue"), true);
    NoteEditor* editor = open(id);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Sticky Note"));
    EXPECT_TRUE(editor->windowState() & Qt::WindowMaximized);
    // Accepts either kind of modality; only a non-modal window fails.
    EXPECT_NE(editor->windowModality(), Qt::NonModal);
    EXPECT_TRUE(pin(editor)->isChecked());
    EXPECT_EQ(colour(editor)->currentText(), QStringLiteral("Blue"));
    EXPECT_EQ(text(editor)->toPlainText(), QStringLiteral("text"));
    EXPECT_EQ(button(editor, "btn_save")->text(), QStringLiteral("Save"));
    EXPECT_EQ(button(editor, "btn_close")->text(), QStringLiteral("Close"));
    EXPECT_NE(editor->findChild<QLabel*>(QStringLiteral("title")), nullptr);
    EXPECT_EQ(editor->findChild<QLabel*>(QStringLiteral("title"))->text(),
              QStringLiteral("Sticky Note (Maximized)"));
    // Left to right: Close, Save, the colour, the pin.
    EXPECT_LT(button(editor, "btn_close")->x(), button(editor, "btn_save")->x());
    EXPECT_LT(button(editor, "btn_save")->x(), colour(editor)->x());
    EXPECT_LT(colour(editor)->x(), pin(editor)->x());
}

// The unticked "Pinned" box is seen by its outline: at least 3 : 1 against what is around it and
// what is inside it, in the dark palette the window starts in.
TEST_F(NoteEditorTest, TheUntickedPinBoxOutlineStandsOut)
{
    const qint64 id = db()->add_note(QStringLiteral("x"), QStringLiteral("Yellow"));
    NoteEditor* editor = open(id);
    ASSERT_NE(editor, nullptr);
    QCheckBox* box = pin(editor);
    ASSERT_FALSE(box->isChecked());
    QStyleOptionButton option;
    option.initFrom(box);
    // The style is asked where it draws the box, so the sample points follow the style in use
    // instead of fixed coordinates.
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    const QImage shot = box->grab().toImage();
    const int y = indicator.center().y();
    const double ratio = shot.devicePixelRatio();
    // Widget coordinates are logical while the grabbed image is in device pixels, hence the
    // multiplication. At a ratio of 2, the logical point (10, 8) reads the image pixel (20, 16).
    const auto at = [&](int x) { return shot.pixelColor(QPoint(x, y) * ratio); };
    const QColor outline = at(indicator.left());
    // The left edge of the indicator is taken as the outline, and four logical pixels further in
    // as the inside of the box. The surroundings are not sampled: the next check uses the window
    // colour from the editor's palette.
    EXPECT_GE(contrast_ratio(outline, at(indicator.left() + 4)), 3.0);
    EXPECT_GE(contrast_ratio(outline, editor->palette().color(QPalette::Window)), 3.0);
}

TEST_F(NoteEditorTest, SaveStoresTheTextExactlyAsTypedAndStaysOpen)
{
    const qint64 id = db()->add_note(QStringLiteral("old"), QStringLiteral("Red"));
    NoteEditor* editor = open(id);
    ASSERT_NE(editor, nullptr);
    const QSignalSpy saved(editor, &NoteEditor::saved);
    const QString cases[] = {QString(), QStringLiteral("  spaced  "),
                             QStringLiteral("\n\nfirst\n  second \n\n"), QStringLiteral("\t tab\n")};
    for (const QString& content : cases) {
        SCOPED_TRACE(content.toStdString());
        text(editor)->setPlainText(content);
        button(editor, "btn_save")->click();
        // Compared without trimming, so leading and trailing spaces, blank lines and the tab must
        // all survive the save. The empty string is a valid text too and has to replace what was
        // stored.
        EXPECT_EQ(stored(id)->content, content);
        EXPECT_TRUE(editor->isVisible());
    }
    // One signal for each of the four clicks above. It is read before the extra save below, which
    // would raise it.
    EXPECT_EQ(saved.count(), 4);
    // The board redraws beneath the editor after a save: the empty text shows an empty preview.
    text(editor)->setPlainText(QString());
    button(editor, "btn_save")->click();
    wait_drawn(1);
    EXPECT_EQ(card_of(id)->preview(), QString());
}

TEST_F(NoteEditorTest, SavedColourAndPinShowOnTheBoardAtOnce)
{
    const qint64 first = db()->add_note(QStringLiteral("first"), QStringLiteral("Red"));
    const qint64 second = db()->add_note(QStringLiteral("second"), QStringLiteral("Red"));
    NoteEditor* editor = open(first);
    ASSERT_NE(editor, nullptr);
    // Shows that the second note leads while neither is pinned. Without this, finding the first
    // note in front later would not prove that the pin moved it.
    ASSERT_EQ(db()->list_notes().front().id, second);
    colour(editor)->setCurrentText(QStringLiteral("Green"));
    pin(editor)->setChecked(true);
    button(editor, "btn_save")->click();
    const NoteRow row = *stored(first);
    EXPECT_EQ(row.color, QStringLiteral("Green"));
    EXPECT_EQ(row.pinned, 1);
    EXPECT_EQ(db()->list_notes().front().id, first);
    // The row is checked straight after the click, but the card is redrawn later, so the test
    // waits for the new colour to appear. The null check covers moments when the note has no card.
    ASSERT_TRUE(
        wait_until([&] { return card_of(first) != nullptr && card_of(first)->row().color == row.color; }));
    EXPECT_EQ(cards().front()->row().id, first);  // pinned notes are drawn first, beneath the others
}

TEST_F(NoteEditorTest, UnknownStoredColourOpensAndSavesAsYellow)
{
    const qint64 id = db()->add_note(QStringLiteral("x"), QStringLiteral("Red"));
    // Differs from the known name "Red" only in case, so this also pins down that colour names are
    // matched exactly.
    exec("UPDATE notes SET color = 'red'");
    NoteEditor* editor = open(id);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(colour(editor)->currentText(), QStringLiteral("Yellow"));
    // Nothing was edited, yet the save writes the colour the box shows. The stored 'red' becomes
    // "Yellow".
    button(editor, "btn_save")->click();
    EXPECT_EQ(stored(id)->color, QStringLiteral("Yellow"));
}

TEST_F(NoteEditorTest, CtrlSSavesWithTheFocusInTheTextOrInTheHeader)
{
    const qint64 id = db()->add_note(QStringLiteral("a"), QStringLiteral("Red"));
    NoteEditor* editor = open(id);
    ASSERT_NE(editor, nullptr);
    text(editor)->setFocus();
    // The cursor starts at the beginning of the loaded text, so without this move the typed
    // letters would give "bca" instead of "abc".
    text(editor)->moveCursor(QTextCursor::End);
    QTest::keyClicks(text(editor), QStringLiteral("bc"));
    QTest::keyClick(text(editor), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(stored(id)->content, QStringLiteral("abc"));

    text(editor)->setPlainText(QStringLiteral("from the pin"));
    // Moves the focus out of the text, so the second save proves that the shortcut works from a
    // header widget as well.
    pin(editor)->setFocus();
    QTest::keyClick(pin(editor), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(stored(id)->content, QStringLiteral("from the pin"));
    EXPECT_TRUE(editor->isVisible());
}

TEST_F(NoteEditorTest, EscapeAndCloseDropUnsavedTextAndClose)
{
    for (const char* way : {"escape", "close"}) {
        SCOPED_TRACE(way);
        const qint64 id = db()->add_note(QStringLiteral("kept"), QStringLiteral("Red"));
        NoteEditor* editor = open(id);
        ASSERT_NE(editor, nullptr);
        // Becomes null when the editor is destroyed, so the wait below covers its deletion and not
        // merely its hiding.
        const QPointer<NoteEditor> alive(editor);
        const QSignalSpy saved(editor, &NoteEditor::saved);
        QTest::keyClicks(text(editor), QStringLiteral(" unsaved"));
        if (QLatin1StringView(way) == QLatin1StringView("escape")) {
            QTest::keyClick(text(editor), Qt::Key_Escape);
        } else {
            button(editor, "btn_close")->click();
        }
        EXPECT_EQ(saved.count(), 1);
        ASSERT_TRUE(wait_until([&] { return alive.isNull(); }));
        EXPECT_EQ(stored(id)->content, QStringLiteral("kept"));
        // Nothing changed, so the board keeps its cards as they are.
        EXPECT_EQ(renders->count(), 0);
        EXPECT_EQ(card_of(id)->row().content, QStringLiteral("kept"));
    }
}

TEST_F(NoteEditorTest, TitleBarCloseDropsTheTextWithoutRedrawing)
{
    const qint64 id = db()->add_note(QStringLiteral("kept"), QStringLiteral("Red"));
    NoteEditor* editor = open(id);
    ASSERT_NE(editor, nullptr);
    const QPointer<NoteEditor> alive(editor);
    const QSignalSpy saved(editor, &NoteEditor::saved);
    QTest::keyClicks(text(editor), QStringLiteral(" unsaved"));
    // What the window manager's close button sends.
    editor->QWidget::close();
    ASSERT_TRUE(wait_until([&] { return alive.isNull(); }));
    // Escape and the Close button are each expected to emit this signal once, while closing
    // through the title bar emits none.
    EXPECT_EQ(saved.count(), 0);
    // Gives a late redraw time to arrive; a count of 0 read at once would prove little.
    pump(20);
    EXPECT_EQ(renders->count(), 0);
    EXPECT_EQ(stored(id)->content, QStringLiteral("kept"));
}

// Whichever way the editor is left without saving, the typed text is one undo away: the bar says
// so in the window's language, and its Undo (or Ctrl+Z) stores the text into the note.
TEST_F(NoteEditorTest, DiscardedTextComesBackWithUndoWhicheverWayTheEditorIsLeft)
{
    const struct {
        const char* way;
        const char* lang;
        const char* bar;
    } cases[] = {
        {"escape", "en", "Unsaved changes to the note were discarded"},
        {"close", "en", "Unsaved changes to the note were discarded"},
        {"title bar", "ar", "تم تجاهل التغييرات غير المحفوظة على الملاحظة"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        // Set before the editor opens, so the bar's text is checked in the language of the case.
        // The title bar case runs in Arabic, the other two in English.
        app->set_language(QString::fromLatin1(c.lang));
        const qint64 id = db()->add_note(QStringLiteral("kept"), QStringLiteral("Red"));
        NoteEditor* editor = open(id);
        ASSERT_NE(editor, nullptr);
        const QPointer<NoteEditor> alive(editor);
        QTest::keyClicks(text(editor), QStringLiteral("typed "));
        // The keys go in at the start of the text, so "typed " and "kept" become "typed kept".
        // This string is what Undo must bring back.
        const QString typed = text(editor)->toPlainText();
        ASSERT_EQ(typed, QStringLiteral("typed kept"));
        if (QLatin1StringView(c.way) == QLatin1StringView("escape")) {
            QTest::keyClick(text(editor), Qt::Key_Escape);
        } else if (QLatin1StringView(c.way) == QLatin1StringView("close")) {
            button(editor, "btn_close")->click();
        } else {
            editor->QWidget::close();
        }
        ASSERT_TRUE(wait_until([&] { return alive.isNull(); }));
        EXPECT_EQ(stored(id)->content, QStringLiteral("kept"));
        // Searched for under the main window, because the editor is already destroyed by now and
        // the bar has to outlive it.
        auto* bar = app->findChild<QWidget*>(QStringLiteral("undo_bar"));
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->isVisible());
        EXPECT_EQ(bar->findChild<QLabel*>(QStringLiteral("undo_bar_text"))->text(), QString::fromUtf8(c.bar));
        bar->findChild<QAbstractButton*>(QStringLiteral("btn_undo"))->click();
        EXPECT_EQ(stored(id)->content, typed);
        // The row already holds the text after the click, but its card catches up only with the
        // next redraw.
        ASSERT_TRUE(wait_until([&] { return card_of(id)->row().content == typed; }));
        // Made again, the discard leaves the note as it was stored.
        ASSERT_TRUE(app->session()->library().redo());
        EXPECT_EQ(stored(id)->content, QStringLiteral("kept"));
    }
}

TEST_F(NoteEditorTest, LeavingWithNothingTypedRecordsNothingAndCtrlSSaysSaved)
{
    const qint64 id = db()->add_note(QStringLiteral("kept"), QStringLiteral("Red"));
    NoteEditor* editor = open(id);
    ASSERT_NE(editor, nullptr);
    auto* saved_note = editor->findChild<QLabel*>(QStringLiteral("saved_note"));
    ASSERT_NE(saved_note, nullptr);
    EXPECT_FALSE(saved_note->isVisible());
    QTest::keyClicks(text(editor), QStringLiteral("!"));
    QTest::keyClick(text(editor), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(saved_note->isVisible());
    EXPECT_EQ(saved_note->text(), QStringLiteral("Saved"));
    // The "Saved" label goes away by itself, so this waits for it to hide, with a limit of 4000
    // given explicitly.
    ASSERT_TRUE(wait_until([&] { return !saved_note->isVisible(); }, 4000));

    // Saved, then left: there is nothing unsaved to keep, so the newest step is the save.
    const QPointer<NoteEditor> alive(editor);
    QTest::keyClick(text(editor), Qt::Key_Escape);
    ASSERT_TRUE(wait_until([&] { return alive.isNull(); }));
    EXPECT_FALSE(app->findChild<QWidget*>(QStringLiteral("undo_bar"))->isVisible());
    // A single undo must take "!kept" back to "kept". Had leaving the editor recorded a step of
    // its own, this call would have undone that step instead and the saved text would remain.
    ASSERT_TRUE(app->session()->library().undo());
    EXPECT_EQ(stored(id)->content, QStringLiteral("kept"));
}

TEST_F(NoteEditorTest, SavingANoteDeletedMeanwhileChangesAndReportsNothing)
{
    const qint64 id = db()->add_note(QStringLiteral("x"), QStringLiteral("Red"));
    const qint64 other = db()->add_note(QStringLiteral("other"), QStringLiteral("Blue"));
    NoteEditor* editor = open(id);
    ASSERT_NE(editor, nullptr);
    // Deleted through the database beneath the open editor, which still holds the id of a row that
    // is gone.
    db()->delete_note(id);
    const NoteRow before = *stored(other);
    text(editor)->setPlainText(QStringLiteral("late"));
    button(editor, "btn_save")->click();
    // No dialog may appear: a save that finds no row is silent.
    EXPECT_TRUE(scripted().calls.empty());
    ASSERT_EQ(db()->list_notes().size(), 1u);
    EXPECT_EQ(db()->list_notes()[0].content, before.content);
    // The timestamp catches a write that reached the other note but left its text as it was.
    EXPECT_EQ(db()->list_notes()[0].updated_at, before.updated_at);
}

TEST_F(NoteEditorTest, AFailedSaveShowsErrorAndKeepsTheWindowAndTheText)
{
    const qint64 id = db()->add_note(QStringLiteral("x"), QStringLiteral("Red"));
    NoteEditor* editor = open(id);
    ASSERT_NE(editor, nullptr);
    const QSignalSpy saved(editor, &NoteEditor::saved);
    text(editor)->setPlainText(QStringLiteral("typed"));
    // Removing the table makes the save fail in the database. The row can no longer be read after
    // this, so the remaining checks look only at the dialog, the signal and the window.
    exec("DROP TABLE notes");
    button(editor, "btn_save")->click();
    ASSERT_EQ(scripted().calls_of(QStringLiteral("error")).size(), 1u);
    EXPECT_EQ(scripted().calls_of(QStringLiteral("error"))[0].title, QStringLiteral("Error"));
    EXPECT_EQ(saved.count(), 0);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(text(editor)->toPlainText(), QStringLiteral("typed"));
}

TEST_F(NoteEditorTest, TabWalksTextColourPinSaveClose)
{
    const qint64 id = db()->add_note(QStringLiteral("x"), QStringLiteral("Red"));
    NoteEditor* editor = open(id);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->focusWidget(), text(editor));
    // Differs from the left-to-right layout, which begins with Close. The text comes last again,
    // which proves that the chain closes into a loop.
    const std::vector<QWidget*> order = {colour(editor), pin(editor), button(editor, "btn_save"),
                                         button(editor, "btn_close"), text(editor)};
    // The chain Tab follows, skipping what takes no keyboard focus.
    QWidget* at = text(editor);
    // The step comes before the test because the current widget itself accepts Tab and would
    // otherwise match at once. The mask checks one bit: StrongFocus contains TabFocus and stops
    // the walk, while ClickFocus does not and is passed over.
    for (QWidget* expected : order) {
        do {
            at = at->nextInFocusChain();
        } while (!((at->focusPolicy() & Qt::TabFocus) && at->isVisible() && at->isEnabled()));
        EXPECT_EQ(at, expected) << at->objectName().toStdString();
    }
    // Space ticks the pin from the keyboard.
    pin(editor)->setFocus();
    QTest::keyClick(pin(editor), Qt::Key_Space);
    EXPECT_TRUE(pin(editor)->isChecked());
}

}  // namespace
}  // namespace pellio::testing
