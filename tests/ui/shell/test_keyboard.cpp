// The main window from the keyboard: the focus at start, Tab through the sidebar, the header and
// the view, and the page shortcuts.
#include "pellio/core/foundation/constants.h"
#include "pellio/core/foundation/i18n.h"
#include "pellio/core/storage/db.h"
#include "pellio/ui/dialogs/link_dialogs.h"
#include "pellio/ui/dialogs/shortcuts_dialog.h"
#include "pellio/ui/links/links_page.h"
#include "pellio/ui/notes/notes_page.h"
#include "pellio/ui/shell/app.h"
#include "support/test_env.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <vector>

namespace pellio::testing {
namespace {

// Gives each test an active App with the focus already placed. The tests send keys to
// QApplication::focusWidget(), so without both steps a key press would have no target. If an
// ASSERT fails in SetUp, the test body is skipped but TearDown still runs, so TearDown must not
// count on page being set.
class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = new App();
        app->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(app));
        pump(20);
        // The start focus is placed once the window is shown; on a busy machine that takes longer.
        ASSERT_TRUE(wait_until([] { return QApplication::focusWidget() != nullptr; }, 3000));
        page = app->findChild<LinksPage*>();
        ASSERT_NE(page, nullptr);
    }

    void TearDown() override
    {
        // Deleting one dialog may delete another (its child): hold them by guarded pointers.
        std::vector<QPointer<QDialog>> dialogs;
        // The dialogs are collected first and deleted afterwards, so no deletion happens while the
        // list is being walked.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<QDialog*>(w)) {
                dialogs.emplace_back(d);
            }
        }
        for (const QPointer<QDialog>& d : dialogs) {
            // If this dialog went with its parent, the pointer is null by now, and deleting null
            // does nothing.
            delete d.data();
        }
        delete app.data();
        // Lets events left over from the deletions run here rather than in the next test.
        pump(5);
    }

    // Searches the whole window and gives null when the name is not found. Both pages have a
    // "search_entry", so names that are not unique must be looked up from their page instead.
    QWidget* named(const char* name) const { return app->findChild<QWidget*>(QString::fromLatin1(name)); }

    // Presses Tab `count` times from `start` and names where the focus went each time.
    std::vector<QWidget*> tab_from(QWidget* start, int count)
    {
        // The start widget is not part of the result: two presses from btn_links give
        // btn_categories and btn_notes. The start must exist and be able to take the focus.
        start->setFocus(Qt::TabFocusReason);
        std::vector<QWidget*> visited;
        for (int i = 0; i < count; ++i) {
            // The key goes to whichever widget has the focus at that moment, so the presses follow
            // the chain from stop to stop.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.push_back(QApplication::focusWidget());
        }
        return visited;
    }

    // Looks up the widgets on each call instead of keeping them, because the sidebar is rebuilt
    // between the two calls in the test. An ASSERT that fails here ends only this helper.
    void expect_tab_order()
    {
        auto* toggle = page->findChild<QWidget*>(QStringLiteral("toggle"));
        ASSERT_NE(toggle, nullptr);
        // The stops in order, beginning after btn_links, where the walk starts. A new control in
        // the sidebar or the header has to be added at its place, or all later stops are compared
        // one off.
        const std::vector<QWidget*> expected = {
            named("btn_categories"),
            named("btn_notes"),
            named("btn_settings"),
            named("sidebar_toggle_btn"),
            page->findChild<QWidget*>(QStringLiteral("cat_filter_opt")),
            page->findChild<QWidget*>(QStringLiteral("sort_opt")),
            toggle->findChild<QWidget*>(QStringLiteral("segment_Desktop")),
            toggle->findChild<QWidget*>(QStringLiteral("segment_List")),
            page->findChild<QWidget*>(QStringLiteral("search_entry")),
            page->findChild<QWidget*>(QStringLiteral("btn_link_care")),
            page->findChild<QWidget*>(QStringLiteral("btn_add_link")),
        };
        // One press more than the list has entries: 11 entries give 12 presses, and the last one
        // shows where the focus goes after the header.
        const std::vector<QWidget*> visited =
            tab_from(named("btn_links"), static_cast<int>(expected.size()) + 1);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // A null entry means the name was not found, so the walk cannot be compared. Index 0
            // belongs to the first Tab, hence i + 1 in the message below.
            ASSERT_NE(expected[i], nullptr) << i;
            EXPECT_EQ(visited[i], expected[i])
                << "Tab " << i + 1 << " went to "
                << (visited[i] ? visited[i]->objectName().toStdString() : "nothing") << ", not "
                << expected[i]->objectName().toStdString();
        }
        // After the header, the view.
        auto* scroll = page->findChild<QWidget*>(QStringLiteral("scroll"));
        ASSERT_NE(scroll, nullptr);
        QWidget* after = visited.back();
        // Either the scroll area or something inside it may take the focus.
        EXPECT_TRUE(after == scroll || scroll->isAncestorOf(after))
            << "after the header Tab went to " << (after ? after->objectName().toStdString() : "nothing");
    }

    // One link in the database, drawn in the view.
    void db_add_one_link()
    {
        // A second connection to the database file of the running App, so the row arrives without
        // the page's knowledge.
        Database second(QDir(local_app_data()).filePath(APP_SLUG + QStringLiteral("/") + DB_NAME));
        second.add_link(QStringLiteral("Example"), QStringLiteral("https://example.org"), std::nullopt,
                        std::nullopt);
        // The page is not told of the new row, so it has to be asked to draw again.
        page->render();
        pump(50);
    }

    // Guarded, so that TearDown can delete it even when the window is already gone.
    QPointer<App> app;
    // Owned by app and set in SetUp. A theme switch replaces the pages, so a test that makes one
    // must look this up again.
    LinksPage* page = nullptr;
};

TEST_F(KeyboardTest, StartsInTheSearchEntrySoTypingSearches)
{
    auto* search = page->findChild<QLineEdit*>(QStringLiteral("search_entry"));
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), search);
    // A space typed first must not reach the sidebar's toggle.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("a b"));
    EXPECT_EQ(search->text(), "a b");
    // A toggle that took the space as a press would have hidden the sidebar.
    EXPECT_TRUE(named("sidebar")->isVisible());
}

TEST_F(KeyboardTest, TabGoesThroughTheSidebarTheHeaderAndTheView)
{
    db_add_one_link();
    expect_tab_order();
    // The sidebar is rebuilt on a collapse and an expand; the order holds.
    auto* sidebar_toggle = app->findChild<QAbstractButton*>(QStringLiteral("sidebar_toggle_btn"));
    // Both clicks use the same pointer, so the toggle button itself has to survive the rebuild
    // that the first click causes.
    sidebar_toggle->click();
    sidebar_toggle->click();
    pump(20);
    expect_tab_order();
}

TEST_F(KeyboardTest, CtrlFFocusesTheShownPagesSearch)
{
    auto* search = page->findChild<QLineEdit*>(QStringLiteral("search_entry"));
    // Ctrl+F also selects what is there; an empty entry would leave nothing to check that by.
    search->setText(QStringLiteral("old"));
    // The focus starts in the search entry, so it is moved away first, or the shortcut could do
    // nothing and still pass.
    named("btn_links")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), search);
    EXPECT_EQ(search->selectedText(), "old");

    auto* notes = app->findChild<NotesPage*>();
    ASSERT_NE(notes, nullptr);
    qobject_cast<QAbstractButton*>(named("btn_notes"))->click();
    pump(10);
    ASSERT_TRUE(notes->isVisible());
    // With notes shown, the shortcut has to choose the notes entry over the links page's entry of
    // the same name. The check runs only if the notes page has such an entry.
    if (auto* notes_search = notes->findChild<QLineEdit*>(QStringLiteral("search_entry"))) {
        named("btn_notes")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(QApplication::focusWidget(), notes_search);
    }
}

TEST_F(KeyboardTest, CtrlNOpensTheAddDialogOnTheLinksPage)
{
    // No such dialog exists beforehand, so the one found later was opened by the key.
    EXPECT_EQ(app->findChild<AddLinkDialog*>(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(wait_until([&] { return app->findChild<AddLinkDialog*>() != nullptr; }, 1000));
}

// F1 lists every shortcut, key and action, in the interface language; Escape closes the list.
TEST_F(KeyboardTest, F1ListsTheShortcutsInTheInterfaceLanguage)
{
    for (const char* lang : {"en", "ar"}) {
        SCOPED_TRACE(lang);
        app->set_language(QString::fromLatin1(lang));
        app->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(app));
        // In the second round the first dialog has just closed and may have left no focus, so the
        // key then goes to the window itself.
        QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : app.data(),
                        Qt::Key_F1);
        // Looked up without a wait: the dialog must exist when the key press returns, and opening
        // it must not block.
        QPointer<ShortcutsDialog> dialog = app->findChild<ShortcutsDialog*>();
        ASSERT_FALSE(dialog.isNull());
        EXPECT_EQ(dialog->windowTitle(), t(QStringLiteral("keys_title")));
        QStringList shown;
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            shown << label->text();
        }
        // These pairs come from the dialog's own class, so they follow every change made there.
        // The fixed Ctrl+Z pair below ties the list to known text.
        for (const auto& [keys, action] : ShortcutsDialog::lines()) {
            EXPECT_TRUE(shown.contains(keys)) << keys.toStdString();
            EXPECT_TRUE(shown.contains(action)) << action.toStdString();
        }
        EXPECT_TRUE(shown.contains(QStringLiteral("Ctrl+Z")));
        // Goes through std::string because comparing two char pointers would compare addresses,
        // not text.
        EXPECT_TRUE(shown.contains(lang == std::string("ar") ? QString::fromUtf8("التراجع عن آخر تغيير")
                                                             : QStringLiteral("Undo the last change")));
        dialog->activateWindow();
        QTest::keyClick(dialog, Qt::Key_Escape);
        // The dialog must be destroyed, not just hidden, or the next round's lookup could find the
        // English one again.
        ASSERT_TRUE(wait_until([&] { return dialog.isNull(); }));
    }
}

}  // namespace
}  // namespace pellio::testing
