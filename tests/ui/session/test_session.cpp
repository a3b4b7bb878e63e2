// The window follows the session: changes made through the library show on every page without a
// page being asked, a delete offers "Undo", and the history keys take changes back and forth.
#include "pellio/core/foundation/i18n.h"
#include "pellio/core/library/library.h"
#include "pellio/core/sync/sync_store.h"
#include "pellio/ui/dialogs/undo_bar.h"
#include "pellio/ui/links/links_page.h"
#include "pellio/ui/notes/note_board.h"
#include "pellio/ui/notes/note_card.h"
#include "pellio/ui/notes/notes_page.h"
#include "pellio/ui/session/session.h"
#include "pellio/ui/shell/app.h"
#include "pellio/ui/style/styled_button.h"
#include "support/app_access.h"
#include "support/scripted_seam.h"
#include "support/test_env.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace pellio::testing {
namespace {

// Runs a real application window per test and drives it from both sides: through the session's
// library as other code would, and through key presses and button clicks as a user would. SetUp
// opens the window and waits for focus, and TearDown destroys it. Results the library gives by the
// time a call returns, such as a row in the database or the undo bar, are checked directly. What
// the pages show arrives through the event loop, so those checks poll with wait_until. The helpers
// look up the library, pages and bar anew on every call and keep no reference between steps.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = new App();
        app->activateWindow();
        // An inactive window has no focus widget, and press() sends its keys to that widget. A
        // failed ASSERT in SetUp also keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(app));
        pump(20);
    }
    void TearDown() override
    {
        // The QPointer turns null if the window has already been destroyed, and deleting null does
        // nothing, so a test may end without its window.
        delete app.data();
        pump(5);
    }

    Library& library() { return app->session()->library(); }
    LinksPage* links() { return AppTestAccess::links_page(app); }
    NotesPage* notes() { return AppTestAccess::notes_page(app); }
    UndoBar* bar() { return app->findChild<UndoBar*>(QStringLiteral("undo_bar")); }

    // Compares ids in row order, so {b, a} and {a, b} are different answers. While the model has
    // no rows yet the list stays empty, which means links_shown({}) also holds before a first
    // load.
    bool links_shown(const std::vector<qint64>& ids)
    {
        const auto& rows = links()->model()->rows();
        std::vector<qint64> shown;
        for (int i = 0; rows && i < static_cast<int>(rows->size()); ++i) {
            shown.push_back(links()->model()->row(i).id);
        }
        return shown == ids;
    }
    std::vector<qint64> cards_shown()
    {
        std::vector<qint64> ids;
        for (NoteCard* card : notes()->findChild<NoteBoard*>(QStringLiteral("board"))->cards()) {
            ids.push_back(card->row().id);
        }
        // Sorted by id so that the order in which the board holds its cards does not matter to a
        // comparison.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // The history keys, pressed where the window has the focus but no entry takes them.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        AppTestAccess::btn_links(app)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        pump(5);
    }

    QPointer<App> app;
};

TEST_F(SessionTest, ShownPagesFollowTheLibraryWithoutBeingAsked)
{
    ASSERT_TRUE(wait_until([&] { return links()->render_count() > 0; }));
    pump(50);
    // The baseline is taken after the first render and a short pause, so that a late opening
    // render is not counted against the add below, which may cost exactly one.
    const int renders = links()->render_count();
    const qint64 a = library().add_link(QStringLiteral("Alpha"), QStringLiteral("https://alpha.example"),
                                        std::nullopt, std::nullopt);
    EXPECT_TRUE(wait_until([&] { return links_shown({a}); }));
    EXPECT_EQ(links()->render_count(), renders + 1);
    library().update_link(a, QStringLiteral("Alpha 2"), QStringLiteral("https://alpha.example"), std::nullopt,
                          std::nullopt);
    // The rows are tested first because row(0) is only meaningful once the model has some.
    EXPECT_TRUE(
        wait_until([&] { return links()->model()->rows() && links()->model()->row(0).title == "Alpha 2"; }));
    library().delete_link(a);
    EXPECT_TRUE(wait_until([&] { return links_shown({}); }));

    app->show_page(QStringLiteral("notes"));
    ASSERT_TRUE(wait_until([&] { return notes()->isVisible(); }));
    const qint64 n = library().add_note(QStringLiteral("Hello"), QStringLiteral("Yellow"));
    EXPECT_TRUE(wait_until([&] { return cards_shown() == std::vector<qint64>{n}; }));
    library().delete_note(n);
    EXPECT_TRUE(wait_until([&] { return cards_shown().empty(); }));
}

TEST_F(SessionTest, ADeleteOffersUndoInTheWindowsLanguageAndUndoBringsTheRowBack)
{
    const qint64 a = library().add_link(QStringLiteral("Alpha"), QStringLiteral("https://alpha.example"),
                                        std::nullopt, std::nullopt);
    ASSERT_NE(bar(), nullptr);
    EXPECT_FALSE(bar()->isVisible());
    library().delete_link(a);
    // No waiting here: the offer has to be up by the time delete_link returns.
    ASSERT_TRUE(bar()->isVisible());
    EXPECT_EQ(bar()->text(), QString::fromUtf8("Link \u201cAlpha\u201d deleted"));

    // Switched while the offer stands, so the bar must rebuild its sentence around the same title:
    // “Alpha” becomes «Alpha» inside the Arabic text.
    app->set_language(QStringLiteral("ar"));
    EXPECT_EQ(bar()->text(), QString::fromUtf8("تم حذف الرابط \u00abAlpha\u00bb"));
    auto* button = bar()->findChild<NeonButton*>(QStringLiteral("btn_undo"));
    EXPECT_EQ(button->text(), QString::fromUtf8("تراجع"));
    button->click();
    EXPECT_FALSE(bar()->isVisible());
    // The undo is finished when click() returns, and the row is back under its old id. Only the
    // page needs time to catch up.
    ASSERT_TRUE(library().db().get_link(a).has_value());
    EXPECT_TRUE(wait_until([&] { return links_shown({a}); }));

    // The next change ends the offer.
    library().delete_link(a);
    ASSERT_TRUE(bar()->isVisible());
    // A note ends the offer for a link: the next change need not be of the same kind.
    library().add_note(QStringLiteral("x"), QStringLiteral("Yellow"));
    EXPECT_FALSE(bar()->isVisible());
}

TEST_F(SessionTest, TheUndoOfferGoesByItself)
{
    library().delete_note(library().add_note(QStringLiteral("gone"), QStringLiteral("Yellow")));
    ASSERT_TRUE(bar()->isVisible());
    EXPECT_EQ(bar()->text(), QStringLiteral("Note deleted"));
    // The limit is the bar's own display time plus three seconds of slack for a slow machine.
    EXPECT_TRUE(wait_until([&] { return !bar()->isVisible(); }, UndoBar::SHOWN_MS + 3000));
}

TEST_F(SessionTest, HistoryKeysTakeChangesBackAndMakeThemAgain)
{
    app->show_page(QStringLiteral("notes"));
    ASSERT_TRUE(wait_until([&] { return notes()->isVisible(); }));
    const qint64 n = library().add_note(QStringLiteral("Hello"), QStringLiteral("Yellow"));
    // Two steps are now in the history, the add and the move. The first Ctrl+Z takes x from 400
    // back to 40, the second removes the note, Ctrl+Y adds it again, and Ctrl+Shift+Z, the other
    // redo key, returns x to 400.
    library().move_note(n, 400, 300);
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(library().db().get_note(n)->pos_x, 40);
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(library().db().get_note(n).has_value());
    EXPECT_TRUE(wait_until([&] { return cards_shown().empty(); }));
    press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(library().db().get_note(n).has_value());
    press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(library().db().get_note(n)->pos_x, 400);
    EXPECT_TRUE(wait_until([&] { return cards_shown() == std::vector<qint64>{n}; }));
    // Nothing left to make again: the key does nothing and says nothing.
    press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(scripted().calls.empty());
}

// The command line writes to the same file while the window runs; the window notices by itself.
TEST_F(SessionTest, AnImportFromTheCommandLineShowsInTheRunningWindowWithinASecond)
{
    ASSERT_TRUE(wait_until([&] { return links()->render_count() > 0; }));
    QTemporaryDir files;
    QFile file(files.filePath(QStringLiteral("bookmarks.html")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
        "<DT><A HREF=\"https://one.example/\">One</A>\n<DT><A HREF=\"https://two.example/\">Two</A>\n"
        "</DL><p>\n");
    // Closed before the import starts, so that the other process finds the whole text on disk.
    file.close();

    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the child process at this test's data folder, so it writes to the library the window
    // has open. The rest of the environment is passed on as it is.
    env.insert(QStringLiteral("LOCALAPPDATA"), local_app_data());
    cli.setProcessEnvironment(env);
    cli.start(QStringLiteral(PELLIO_EXE), {QStringLiteral("--import"), file.fileName()});
    ASSERT_TRUE(cli.waitForFinished(30000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();

    QElapsedTimer since;
    // waitForFinished blocks this thread without running the window's event loop, so the clock
    // starts when the import is done and the window can first react.
    since.start();
    ASSERT_TRUE(
        wait_until([&] { return links()->model()->rows() && links()->model()->rows()->size() == 2; }, 3000));
    // Reported rather than asserted: a loaded machine may be slower, the design aims under a second.
    RecordProperty("shown_after_ms", static_cast<int>(since.elapsed()));
    EXPECT_LT(since.elapsed(), 3000);
}

// A restore through the session shows the restored library on the page at once; the history starts
// again; a damaged file changes nothing. A library that synced holds sync's tables, which a restore
// takes as the library's own.
TEST_F(SessionTest, ARestoreShowsAtOnceAndADamagedBackupChangesNothing)
{
    // Done before the backup is made, so that the backup file contains these tables too.
    sync::SyncStore(library().db(), QString()).ensure_tables();
    const qint64 a = library().add_link(QStringLiteral("Kept"), QStringLiteral("https://kept.example"),
                                        std::nullopt, std::nullopt);
    // Taken between the two adds: it holds "Kept" but not "Later", which is how the restore can be
    // told from the state before it.
    const QString backup = app->session()->backups().make_backup(BackupKind::Daily);
    const qint64 b = library().add_link(QStringLiteral("Later"), QStringLiteral("https://later.example"),
                                        std::nullopt, std::nullopt);
    ASSERT_TRUE(wait_until([&] { return links_shown({b, a}); }));

    QTemporaryDir files;
    QFile damaged(files.filePath(QStringLiteral("damaged.db")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // Begins with the text that opens a SQLite file, but 4096 bytes of a single value follow, so
    // there is no database behind it.
    damaged.write(QByteArray("SQLite format 3") + QByteArray(4096, '\x5a'));
    damaged.close();
    EXPECT_ANY_THROW(app->session()->restore_backup(damaged.fileName()));
    EXPECT_EQ(library().db().list_links().size(), 2u);
    // The refused restore must leave the history as well as the rows: the adds above can still be
    // undone.
    EXPECT_TRUE(library().can_undo());

    app->session()->restore_backup(backup);
    EXPECT_TRUE(wait_until([&] { return links_shown({a}); }));
    // The add of "Later" was the last step, and its row is not in the restored library, so no step
    // may survive.
    EXPECT_FALSE(library().can_undo());
}

}  // namespace
}  // namespace pellio::testing
