/*
 * Drives the category manager window through its own widgets and compares the list it shows with
 * the names in the database and with the number of changes it announced. The fixture opens the
 * dialog on the app's session and counts its changed signal; message boxes are answered from a
 * script and recorded. An answer therefore has to be in the script before the click that asks for
 * it, and tests that loop clear the recorded calls between rounds. The last tests start from the
 * main window instead, to see how it opens the dialog and how the links page follows it.
 */
#include "support/dialog_fixture.h"
#include "support/links_page_access.h"

#include "pellio/core/foundation/i18n.h"
#include "pellio/ui/dialogs/category_dialog.h"
#include "pellio/ui/links/links_page.h"
#include "pellio/ui/session/session.h"
#include "pellio/ui/style/styled_button.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

namespace pellio {

// The categories as the dialog last read them.
struct CategoryDialogTestAccess {
    // Returns a reference to the dialog's own vector, not a copy, so it must not be used after the
    // dialog is gone.
    static const std::vector<CategoryRow>& rows(const CategoryDialog* dialog) { return dialog->rows; }
};

}  // namespace pellio

using namespace pellio;
using namespace pellio::testing;

namespace {

// Found by object name on each call, so renaming the widget in the dialog turns this into null.
QListWidget* listbox(const CategoryDialog* dialog)
{
    return dialog->findChild<QListWidget*>(QStringLiteral("listbox"));
}

QLineEdit* e_new(const CategoryDialog* dialog)
{
    return dialog->findChild<QLineEdit*>(QStringLiteral("e_new"));
}

class CategoryDialogTest : public DialogTest {
protected:
    // The constructor shows the window itself, so no show() is needed. The app is the parent and
    // the dialog deletes itself after closing, which is why callers hold it in a QPointer.
    CategoryDialog* open_dialog()
    {
        auto* dialog = new CategoryDialog(app, app->session());
        QObject::connect(dialog, &CategoryDialog::changed, [this] { ++changed; });
        return dialog;
    }

    // Read from top to bottom, so a comparison with a list checks the order as well as the names.
    static QStringList lines(const CategoryDialog* dialog)
    {
        QStringList out;
        for (int i = 0; i < listbox(dialog)->count(); ++i) {
            out << listbox(dialog)->item(i)->text();
        }
        return out;
    }

    // The match is exact and case-sensitive, because "General" and "GENERAL" can both be listed. A
    // failed ASSERT leaves this helper only; the calling test goes on with whatever row was
    // current before.
    static void select(CategoryDialog* dialog, const QString& name)
    {
        const auto found = listbox(dialog)->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
        ASSERT_EQ(found.size(), 1);
        listbox(dialog)->setCurrentItem(found.first());
    }

    // setText() replaces what is in the entry and keeps blanks as given, so trimming is left to
    // the dialog. The click has run to its end on return, and results can be checked at once.
    static void add(CategoryDialog* dialog, const QString& name)
    {
        e_new(dialog)->setText(name);
        dialog->findChild<NeonButton*>("btn_add")->click();
    }

    // A question is asked and answered inside the click, so yes_no_answers must be set beforehand.
    static void press_delete(CategoryDialog* dialog)
    {
        dialog->findChild<DangerButton*>("btn_delete_selected")->click();
    }

    // Counts for dialogs made by open_dialog(). One built directly in a test or opened by the main
    // window does not add to it.
    int changed = 0;
};

// The order ignores letter case: "apps" comes before "General" here, while a plain comparison of
// characters would put the capitals first and give General, Work, apps.
TEST_F(CategoryDialogTest, LayoutAndListInLowerCasedNameOrder)
{
    db()->add_category(QStringLiteral("Work"));
    db()->add_category(QStringLiteral("apps"));
    QPointer<CategoryDialog> dialog = open_dialog();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "Manage Categories");
    EXPECT_EQ(dialog->findChild<QLabel*>("heading")->text(), "Category Management");
    EXPECT_EQ(dialog->size(), QSize(520, 380));
    // Equal minimum and maximum mean that the user cannot resize the window.
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(e_new(dialog)->placeholderText(), "New category name...");
    EXPECT_EQ(listbox(dialog)->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(lines(dialog), (QStringList{"apps", "General", "Work"}));
    const auto& rows = CategoryDialogTestAccess::rows(dialog);
    // Stops the test before rows[2] could be read past the end.
    ASSERT_EQ(rows.size(), 3u);
    // The rows stand in the same order as the list, so the third one has to carry the id of
    // "Work".
    EXPECT_EQ(rows[2].id, category_id("Work"));
    EXPECT_EQ(changed, 0);
}

// With Arabic set, the two button texts and the placeholder still read in English. Translating
// them in the dialog means changing these expectations too.
TEST_F(CategoryDialogTest, OnlyTitleAndHeadingFollowTheLanguage)
{
    set_lang("ar");
    QPointer<CategoryDialog> dialog = open_dialog();
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("إدارة التصنيفات"));
    EXPECT_EQ(dialog->findChild<QLabel*>("heading")->text(), t("manage_categories_title"));
    EXPECT_EQ(dialog->findChild<NeonButton*>("btn_add")->text(), "Add");
    EXPECT_EQ(dialog->findChild<DangerButton*>("btn_delete_selected")->text(), "Delete Selected");
    EXPECT_EQ(e_new(dialog)->placeholderText(), "New category name...");
}

// The cases share one dialog and build on each other: the third stores "Work", and that is why the
// fourth and fifth are refused. Names are trimmed before they are compared, so "  Work" is a
// duplicate, but the comparison respects letter case and lets "general" in beside "General".
TEST_F(CategoryDialogTest, Adding)
{
    struct Case {
        QString typed;
        QString error;  // empty: the addition succeeds
        QStringList after;
    };
    const Case cases[] = {
        {"", "Category name cannot be empty.", {"General"}},
        {"   ", "Category name cannot be empty.", {"General"}},
        {" Work ", {}, {"General", "Work"}},
        {"Work", "This category already exists.", {"General", "Work"}},
        {"  Work", "This category already exists.", {"General", "Work"}},
        {"general", "", {"General", "general", "Work"}},
    };
    QPointer<CategoryDialog> dialog = open_dialog();
    // Runs 0, 0, 1, 1, 1, 2 over the six cases, since a refused name must not be announced as a
    // change.
    int expected_changes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        scripted().calls.clear();
        add(dialog, c.typed);
        // A stored name empties the entry. A refused one stays there exactly as typed, blanks
        // included, so that the user can correct it.
        if (c.error.isEmpty()) {
            ++expected_changes;
            EXPECT_TRUE(errors().empty());
            EXPECT_TRUE(e_new(dialog)->text().isEmpty());
        } else {
            EXPECT_EQ(errors(), std::vector<QString>{c.error});
            EXPECT_EQ(e_new(dialog)->text(), c.typed);
        }
        EXPECT_EQ(changed, expected_changes);
        QStringList shown = lines(dialog);
        QStringList stored = category_names();
        EXPECT_EQ(shown, stored);
        // The order was compared with the database just above. Against the expected names only the
        // content counts, because "General" and "general" are equal once lower-cased and either
        // may come first.
        shown.sort();
        QStringList expected = c.after;
        expected.sort();
        EXPECT_EQ(shown, expected);
    }
}

TEST_F(CategoryDialogTest, ReturnInTheEntryAddsAndKeepsTheDialogOpen)
{
    QPointer<CategoryDialog> dialog = open_dialog();
    e_new(dialog)->setText("Work");
    QTest::keyClick(e_new(dialog), Qt::Key_Return);
    EXPECT_EQ(category_names(), (QStringList{"General", "Work"}));
    EXPECT_TRUE(e_new(dialog)->text().isEmpty());
    EXPECT_FALSE(dialog.isNull());
    // Checked besides the pointer because a closed dialog lives on until the event loop deletes
    // it.
    EXPECT_TRUE(dialog->isVisible());
}

// The name is edited in place (the button, F2 or a double click), stored as one step to undo, and
// the links in the category follow it; undo and redo work from inside the window and its list
// follows them.
TEST_F(CategoryDialogTest, RenamingInPlaceIsUndoneAndMadeAgainFromInsideTheWindow)
{
    // The id is kept to show at the end that renaming changed this same category and did not put a
    // new one in its place.
    const qint64 work = db()->add_category(QStringLiteral("Work"));
    const qint64 link =
        db()->add_link(QStringLiteral("Site"), QStringLiteral("https://example.org"), work, {});
    QPointer<CategoryDialog> dialog = open_dialog();
    // Picks whichever of the two names is listed at the moment, so the same helper renames back
    // and forth. "button" presses the rename button; any other value of how goes through F2.
    const auto rename_to = [&](const char* how, const QString& name) {
        SCOPED_TRACE(how);
        select(dialog, lines(dialog).contains("Work") ? "Work" : "Jobs");
        if (QLatin1StringView(how) == QLatin1StringView("button")) {
            dialog->findChild<NeonButton*>("btn_rename")->click();
        } else {
            listbox(dialog)->setFocus();
            QTest::keyClick(listbox(dialog), Qt::Key_F2);
        }
        // The list creates its line edit only while a name is being edited, so finding one proves
        // that editing has started.
        auto* editor = listbox(dialog)->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setText(name);
        QTest::keyClick(editor, Qt::Key_Return);
        // The new name reaches the dialog from the event loop, not from within the key press, so
        // the loop has to run before the result is checked.
        pump(5);
    };
    // The blanks around the name are dropped: " Jobs " is stored and listed as "Jobs".
    rename_to("button", QStringLiteral(" Jobs "));
    EXPECT_EQ(category_names(), (QStringList{"General", "Jobs"}));
    EXPECT_EQ(lines(dialog), (QStringList{"General", "Jobs"}));
    EXPECT_EQ(db()->get_link(link)->category_name, std::optional<QString>("Jobs"));
    // Together with the first rename this gives the history Work, Jobs, Work, Jobs, with three
    // steps to undo.
    rename_to("F2", QStringLiteral("Work"));
    rename_to("F2", QStringLiteral("Jobs"));
    EXPECT_EQ(category_names(), (QStringList{"General", "Jobs"}));
    EXPECT_EQ(category_id("Jobs"), work);

    // Takes back just the last of the three renames, so "Work" shows again; Ctrl+Y then brings
    // "Jobs" back. The keys go to the list, as the editor is closed by now.
    QTest::keyClick(listbox(dialog), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(lines(dialog), (QStringList{"General", "Work"}));
    QTest::keyClick(listbox(dialog), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(lines(dialog), (QStringList{"General", "Jobs"}));
    EXPECT_TRUE(errors().empty());
}

// "General" keeps its name and a taken name is refused, in the window's language; the list shows
// the stored names again.
TEST_F(CategoryDialogTest, RenamingGeneralOrToATakenNameIsRefused)
{
    // Both languages run on the same database, so a round has to remove what it added before the
    // next one starts.
    for (const char* lang : {"en", "ar"}) {
        SCOPED_TRACE(lang);
        set_lang(QString::fromLatin1(lang));
        app->session()->library().add_category(QStringLiteral("Work"));
        app->session()->library().add_category(QStringLiteral("Home"));
        QPointer<CategoryDialog> dialog = open_dialog();
        select(dialog, "General");
        dialog->findChild<NeonButton*>("btn_rename")->click();
        const auto warnings = scripted().calls_of(QStringLiteral("warning"));
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].text, t("rename_general_refused"));
        // "General" is refused as soon as the button is pressed, before an editor opens. A taken
        // name can only be refused after it has been typed.
        EXPECT_EQ(listbox(dialog)->findChild<QLineEdit*>(), nullptr);

        select(dialog, "Work");
        dialog->findChild<NeonButton*>("btn_rename")->click();
        auto* editor = listbox(dialog)->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setText(QStringLiteral("Home"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The editor hands its text over once control is back in the event loop.
        ASSERT_TRUE(wait_until([&] { return !errors().empty(); }));
        // One entry, although a warning was shown earlier in the round: errors() does not include
        // warnings.
        EXPECT_EQ(errors(), std::vector<QString>{t("category_name_taken")});
        ASSERT_TRUE(wait_until([&] { return lines(dialog).contains("Work"); }));
        EXPECT_EQ(category_names(), (QStringList{"General", "Home", "Work"}));
        EXPECT_EQ(lines(dialog), (QStringList{"General", "Home", "Work"}));
        dialog->close();
        // Without this the second round would count two warnings and find the old error still
        // recorded.
        scripted().calls.clear();
        for (const QString& name : {QStringLiteral("Work"), QStringLiteral("Home")}) {
            app->session()->library().delete_category(category_id(name));
        }
    }
}

// A delete made in the window is taken back from its own undo bar while the main window's is out
// of reach.
TEST_F(CategoryDialogTest, ItsOwnUndoBarTakesADeleteBack)
{
    app->session()->library().add_category(QStringLiteral("Work"));
    QPointer<CategoryDialog> dialog = open_dialog();
    // Answers the question that the delete asks first.
    scripted().yes_no_answers = {true};
    select(dialog, "Work");
    press_delete(dialog);
    EXPECT_EQ(lines(dialog), QStringList{"General"});
    // Searched from the dialog down, so the main window's own bar cannot be found by mistake.
    auto* bar = dialog->findChild<QWidget*>(QStringLiteral("undo_bar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->findChild<QLabel*>(QStringLiteral("undo_bar_text"))->text(),
              QString::fromUtf8("Category \u201cWork\u201d deleted"));
    // The list and the database are compared straight after the click, so undoing must refresh the
    // list before the click returns.
    bar->findChild<QAbstractButton*>(QStringLiteral("btn_undo"))->click();
    EXPECT_EQ(lines(dialog), (QStringList{"General", "Work"}));
    EXPECT_EQ(category_names(), (QStringList{"General", "Work"}));
}

// Opening must leave no row selected. With a row preselected, the button would bring up a question
// or a warning here.
TEST_F(CategoryDialogTest, DeleteWithoutSelectionDoesNothing)
{
    QPointer<CategoryDialog> dialog = open_dialog();
    press_delete(dialog);
    EXPECT_TRUE(scripted().calls.empty());
    EXPECT_EQ(changed, 0);
}

// "GENERAL" can be stored beside "General" because names differ by letter case, yet the protection
// against deleting ignores case. The message names 'General' for both.
TEST_F(CategoryDialogTest, GeneralInAnyLetterCaseIsProtected)
{
    db()->add_category(QStringLiteral("GENERAL"));
    QPointer<CategoryDialog> dialog = open_dialog();
    for (const QString& name : {QStringLiteral("General"), QStringLiteral("GENERAL")}) {
        SCOPED_TRACE(name.toStdString());
        scripted().calls.clear();
        select(dialog, name);
        press_delete(dialog);
        // Exactly one call means that the refusal comes in place of the question, not after it.
        ASSERT_EQ(scripted().calls.size(), 1u);
        EXPECT_EQ(scripted().calls[0].kind, "warning");
        EXPECT_EQ(scripted().calls[0].title, "Not allowed");
        EXPECT_EQ(scripted().calls[0].text, "The default category 'General' cannot be deleted.");
    }
    EXPECT_EQ(category_names().size(), 2);
    EXPECT_EQ(changed, 0);
}

TEST_F(CategoryDialogTest, DeletingAsksAndLeavesTheLinksUncategorised)
{
    db()->add_category(QStringLiteral("Work"));
    db()->add_link(QStringLiteral("Portal"), QStringLiteral("https://example.org"), category_id("Work"),
                   std::nullopt);
    QPointer<CategoryDialog> dialog = open_dialog();

    // "No" changes nothing.
    select(dialog, "Work");
    scripted().yes_no_answers = {false};
    press_delete(dialog);
    // The question is recorded even when the answer is no, so its wording can be checked here.
    const auto asked = scripted().calls_of("question");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Confirm");
    EXPECT_EQ(asked[0].text, "Delete category 'Work'?\nLinks in this category will become uncategorized.");
    EXPECT_EQ(lines(dialog), (QStringList{"General", "Work"}));
    EXPECT_EQ(db()->list_links()[0].category_name, std::optional<QString>("Work"));
    EXPECT_EQ(changed, 0);

    // "Work" is still selected after the refusal, so the second press needs no new selection.
    scripted().yes_no_answers = {true};
    press_delete(dialog);
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(lines(dialog), QStringList{"General"});
    EXPECT_EQ(category_names(), QStringList{"General"});
    // The link itself has to survive; only its category is cleared. The size is asserted so that
    // element 0 exists.
    ASSERT_EQ(db()->list_links().size(), 1u);
    EXPECT_FALSE(db()->list_links()[0].category_name.has_value());
    EXPECT_EQ(changed, 1);
}

// Closing announces a change even if nothing was edited, and does so once, whichever way the
// window is left.
TEST_F(CategoryDialogTest, EscapeAndTheCloseButtonNotifyOnceAndClose)
{
    for (bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "close button");
        // The counter belongs to the fixture and both rounds share it.
        changed = 0;
        QPointer<CategoryDialog> dialog = open_dialog();
        if (escape) {
            QTest::keyClick(e_new(dialog), Qt::Key_Escape);
        } else {
            static_cast<QWidget*>(dialog.data())->close();
        }
        EXPECT_TRUE(wait_until([&] { return dialog.isNull(); }, 2000));
        EXPECT_EQ(changed, 1);
    }
}

// The slot throws whenever changed is emitted. While adding, the exception is caught and its text
// shown as an error; closing emits the signal once more, and the window must go away all the same.
TEST_F(CategoryDialogTest, AFailingCallbackDoesNotKeepTheDialogOpen)
{
    QPointer<CategoryDialog> dialog = new CategoryDialog(app, app->session());
    QObject::connect(dialog, &CategoryDialog::changed, [] { throw std::runtime_error("no render"); });
    add(dialog, "Work");
    EXPECT_EQ(errors(), std::vector<QString>{"no render"});
    dialog->close();
    EXPECT_TRUE(wait_until([&] { return dialog.isNull(); }, 2000));
}

TEST_F(CategoryDialogTest, TheSidebarButtonOpensTheManager)
{
    app->findChild<NeonButton*>(QStringLiteral("btn_categories"))->click();
    auto* dialog = app->findChild<CategoryDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // The window is modal to its parent, so the parent decides which window is blocked while it is
    // open.
    EXPECT_EQ(dialog->parentWidget(), app.data());
    EXPECT_EQ(lines(dialog), QStringList{"General"});
}

// Counts how often the page draws while one dialog is used: no time for an added category, once
// for deleting the category it is filtered by, and no time for closing.
TEST_F(CategoryDialogTest, ThePageFollowsEveryChangeAndRendersOnceMoreOnClosing)
{
    db()->add_category(QStringLiteral("Work"));
    db()->add_link(QStringLiteral("Portal"), QStringLiteral("https://example.org"), category_id("Work"),
                   std::nullopt);
    auto* page = app->findChild<LinksPage*>();
    // The category and the link went straight into the database, so the page has to read them
    // before "Work" is picked in its filter.
    page->render();
    LinksPageTestAccess::cat_filter_opt(page)->setCurrentText("Work");
    page->render();
    ASSERT_EQ(page->cat_filter_var(), "Work");

    app->findChild<NeonButton*>(QStringLiteral("btn_categories"))->click();
    QPointer<CategoryDialog> dialog = app->findChild<CategoryDialog*>();
    ASSERT_FALSE(dialog.isNull());

    // A new category only joins the filter; the links shown stay as they are.
    int renders = page->render_count();
    add(dialog, "Travel");
    EXPECT_EQ(page->render_count(), renders);
    // findText() gives -1 for a missing entry, so zero or more means that the menu has it.
    EXPECT_GE(LinksPageTestAccess::cat_filter_opt(page)->findText("Travel"), 0);

    renders = page->render_count();
    select(dialog, "Work");
    scripted().yes_no_answers = {true};
    press_delete(dialog);
    EXPECT_EQ(page->render_count(), renders + 1);
    // The filter named the category that has just been deleted, so it falls back to "All" and the
    // page is drawn once with that.
    EXPECT_EQ(page->cat_filter_var(), "All");
    EXPECT_EQ(LinksPageTestAccess::cat_filter_opt(page)->findText("Work"), -1);

    renders = page->render_count();
    QTest::keyClick(listbox(dialog), Qt::Key_Escape);
    EXPECT_TRUE(wait_until([&] { return dialog.isNull(); }, 2000));
    // Closing changes nothing, so nothing is drawn again.
    EXPECT_EQ(page->render_count(), renders);
}

// With the database closed the dialog cannot read its categories. open_categories() has to turn
// that into an error message, and no dialog may be left behind.
TEST_F(CategoryDialogTest, AFailureToOpenIsShownAsError)
{
    db()->close();
    app->open_categories();
    EXPECT_EQ(errors(), std::vector<QString>{"The database connection is closed."});
    pump(5);
    EXPECT_EQ(app->findChild<CategoryDialog*>(), nullptr);
}

}  // namespace
