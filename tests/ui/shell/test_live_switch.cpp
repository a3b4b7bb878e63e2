// Live theme and language switching with both pages built: where a switch ends, what it repaints,
// and what a language change relabels and renders again.
#include "support/links_page_access.h"
#include "support/settings_fixture.h"

#include "pellio/core/storage/db.h"
#include "pellio/ui/links/links_page.h"
#include "pellio/ui/notes/notes_page.h"
#include "pellio/ui/style/rounded_frame.h"
#include "pellio/ui/style/styled_button.h"
#include "pellio/ui/style/text_style.h"
#include "pellio/ui/style/theme.h"

#include <QLineEdit>
#include <QSet>
#include <QSignalSpy>

using namespace pellio;
using namespace pellio::testing;

namespace {

// A few links and notes, so both pages draw cells and cards.
void seed_data()
{
    // Seeding comes before the base class's SetUp, so the folder may not exist yet.
    QDir().mkpath(data_folder());
    // Closed when the function returns, so the rows are on disk before the fixture goes on.
    Database db(QDir(data_folder()).filePath(QStringLiteral("data.db")));
    for (int i = 0; i < 30; ++i) {
        db.add_link(QStringLiteral("Link %1").arg(i), QStringLiteral("https://example.org/%1").arg(i),
                    std::nullopt, std::nullopt);
    }
    db.add_note(QStringLiteral("first note"), QStringLiteral("Blue"));
    db.add_note(QStringLiteral("second note"), QStringLiteral("Yellow"));
}

// Colours only the dark palette has.
QSet<QRgb> dark_only_colours()
{
    // Takes the dark palette minus every colour that some light role also uses, whatever the role.
    // Such a shared colour would prove nothing after a switch to light. The dark background
    // "#0B1020", for example, stays in the set unless a light role has the same value. rgb()
    // leaves out transparency, so colours that differ only in alpha count as one.
    QSet<QRgb> light;
    for (ColorRole role : all_color_roles()) {
        light.insert(THEME_LIGHT.color(role).rgb());
    }
    QSet<QRgb> out;
    for (ColorRole role : all_color_roles()) {
        if (!light.contains(THEME_DARK.color(role).rgb())) {
            out.insert(THEME_DARK.color(role).rgb());
        }
    }
    return out;
}

// Every painted surface and button in the window, with a fill from the dark palette only.
QStringList dark_leftovers(QWidget* root)
{
    const QSet<QRgb> dark = dark_only_colours();
    QStringList out;
    // Searches at all depths, hidden widgets included, so the page that is not shown is checked as
    // well. The root itself is not part of the search.
    for (auto* frame : root->findChildren<RoundedFrame*>()) {
        if (dark.contains(frame->fill().rgb())) {
            out << QStringLiteral("frame ") + frame->objectName();
        }
    }
    for (auto* button : root->findChildren<StyledButton*>()) {
        // A button is repainted only when both its fill and its text have changed over, so either
        // one in a dark colour lists it.
        if (dark.contains(button->fill_color().rgb()) || dark.contains(button->text_color().rgb())) {
            out << QStringLiteral("button ") + button->objectName();
        }
    }
    // Labels are judged by their text colour alone.
    for (auto* label : root->findChildren<QLabel*>()) {
        if (dark.contains(label->palette().color(QPalette::WindowText).rgb())) {
            out << QStringLiteral("label ") + label->objectName();
        }
    }
    return out;
}

// Adds links and notes to the settings fixture, so that a switch meets pages with cells and cards
// to redraw.
class LiveSwitchTest : public SettingsTest {
protected:
    void SetUp() override
    {
        // Must come first, so that whatever the base class opens in its SetUp already finds the
        // data.
        seed_data();
        SettingsTest::SetUp();
    }

    // Both pages use this object name, so the search starts at the given page. Gives null if the
    // page has no such label.
    QLabel* header(QWidget* page) { return page->findChild<QLabel*>(QStringLiteral("header_label")); }
};

TEST_F(LiveSwitchTest, ThemeSwitchEndsOnThePageItStartedFromInTheNewPalette)
{
    for (const char* page : {"notes", "links"}) {
        SCOPED_TRACE(page);
        // The target is always the other theme. From a dark start, the notes round goes to light
        // and the links round goes back to dark, so both directions are run.
        const QString target =
            app->current_theme() == "dark" ? QStringLiteral("light") : QStringLiteral("dark");
        app->show_page(QString::fromLatin1(page));
        pump(10);  // the shown page starts its chunked render
        // Guarded pointers to the old pages, which turn null when the switch destroys them.
        QPointer<LinksPage> old_links = AppTestAccess::links_page(app);
        QPointer<NotesPage> old_notes = AppTestAccess::notes_page(app);
        app->set_theme(target);
        // set_theme() returns before the switch is done; until the flag clears, pages and palette
        // may still be the old ones.
        ASSERT_TRUE(wait_until([&] { return !AppTestAccess::_theme_switching(app); }));
        pump(60);  // renders of the new pages
        EXPECT_EQ(app->current_theme(), target);
        EXPECT_TRUE(old_links.isNull());
        EXPECT_TRUE(old_notes.isNull());
        // Asked for only now, because the switch has put new page objects in place of the old.
        QWidget* expected = QLatin1StringView(page) == QLatin1StringView("notes")
                                ? static_cast<QWidget*>(AppTestAccess::notes_page(app))
                                : static_cast<QWidget*>(AppTestAccess::links_page(app));
        EXPECT_EQ(AppTestAccess::active_page(app), expected);
        EXPECT_TRUE(expected->isVisible());
        // dark_leftovers() knows only colours that the light palette lacks, so it can judge a
        // switch to light but not one to dark.
        if (target == "light") {
            const QStringList left = dark_leftovers(app);
            EXPECT_TRUE(left.isEmpty()) << left.join(QStringLiteral(", ")).toStdString();
        }
        // The hidden page must have the new palette too, not just the one on screen.
        for (QWidget* p : {static_cast<QWidget*>(AppTestAccess::links_page(app)),
                           static_cast<QWidget*>(AppTestAccess::notes_page(app))}) {
            ASSERT_NE(header(p), nullptr);
            EXPECT_EQ(header(p)->palette().color(QPalette::WindowText), THEME.color(ColorRole::text));
        }
        EXPECT_EQ(find_sidebar(app)->fill(), THEME.color(ColorRole::panel));
    }
}

TEST_F(LiveSwitchTest, ThemeRequestedDuringASwitchIsOnlyStored)
{
    app->show_page("notes");
    app->set_theme("light");
    // No events run between the two calls, so this one falls inside the first switch. The window
    // ends up light while "dark" is stored.
    app->set_theme("dark");
    ASSERT_TRUE(wait_until([&] { return !AppTestAccess::_theme_switching(app); }));
    EXPECT_EQ(app->current_theme(), "light");
    EXPECT_EQ(THEME[ColorRole::bg], THEME_LIGHT[ColorRole::bg]);
    EXPECT_EQ(AppTestAccess::active_page(app), AppTestAccess::notes_page(app));
    EXPECT_EQ(settings_json()["theme"], "dark");
    // The next start uses the stored name.
    delete app.data();
    // Put into the fixture's own pointer, so that the rest of the test and the cleanup use the new
    // window.
    app = new App();
    EXPECT_EQ(app->current_theme(), "dark");
}

TEST_F(LiveSwitchTest, LanguageRelabelsBothPagesAndRendersEachAgain)
{
    app->show_page("notes");
    // Gives the first renders time to finish, so that their chunks are not taken for those of the
    // language change.
    pump(100);
    const int links_renders = AppTestAccess::links_page(app)->render_count();
    // The two pages are counted differently: notes by its chunk signal, links by its render
    // counter.
    QSignalSpy notes_chunks(AppTestAccess::notes_page(app), &NotesPage::chunk_drawn);
    // With the file gone, the "ar" read below can only have been written by this language change.
    QFile::remove(QDir(data_folder()).filePath("settings.json"));

    app->set_language("ar");
    EXPECT_EQ(app->windowTitle(), QString::fromUtf8("بيليو - VORNA"));
    ASSERT_TRUE(wait_until([&] {
        // Both conditions are needed, since the links page is hidden and must still render again.
        return notes_chunks.count() > 0 && AppTestAccess::links_page(app)->render_count() > links_renders;
    }));
    EXPECT_EQ(header(AppTestAccess::links_page(app))->text(), QString::fromUtf8("مكتبة الروابط"));
    EXPECT_EQ(header(AppTestAccess::notes_page(app))->text(), QString::fromUtf8("الملاحظات"));
    EXPECT_EQ(AppTestAccess::links_page(app)->findChild<QLineEdit*>("search_entry")->placeholderText(),
              QString::fromUtf8("ابحث عن رابط..."));
    EXPECT_EQ(AppTestAccess::notes_page(app)->findChild<QLineEdit*>("search_entry")->placeholderText(),
              QString::fromUtf8("ابحث في الملاحظات..."));
    EXPECT_EQ(settings_json()["lang"], "ar");
    // What a screen reader says of the controls that show no text of their own.
    const std::pair<QWidget*, const char*> named[] = {
        {AppTestAccess::links_page(app)->findChild<QWidget*>("cat_filter_opt"), "تصفية حسب التصنيف"},
        {AppTestAccess::links_page(app)->findChild<QWidget*>("sort_opt"), "الترتيب"},
        {AppTestAccess::links_page(app)->findChild<QWidget*>("toggle"), "طريقة العرض"},
        {AppTestAccess::notes_page(app)->findChild<QWidget*>("color_opt"), "لون الملاحظة"},
        {AppTestAccess::notes_page(app)->findChild<QWidget*>("board"), "لوحة الملاحظات"},
        {app->findChild<QWidget*>("sidebar_toggle_btn"), "إظهار الشريط الجانبي أو إخفاؤه"},
    };
    for (const auto& [widget, arabic] : named) {
        // The Arabic name in the message tells which control was not found.
        ASSERT_NE(widget, nullptr) << arabic;
        EXPECT_EQ(widget->accessibleName(), QString::fromUtf8(arabic));
    }
    EXPECT_EQ(app->findChild<QWidget*>("sidebar_toggle_btn")->toolTip(),
              QString::fromUtf8("إظهار الشريط الجانبي أو إخفاؤه"));

    // The language in use again: relabels and writes the file again.
    QFile::remove(QDir(data_folder()).filePath("settings.json"));
    // Both counts start afresh, or the renders of the first change would satisfy the wait below.
    notes_chunks.clear();
    const int before = AppTestAccess::links_page(app)->render_count();
    app->set_language("ar");
    // The file was removed just before, so finding "ar" shows that a language already in use is
    // still stored.
    EXPECT_EQ(settings_json()["lang"], "ar");
    ASSERT_TRUE(wait_until(
        [&] { return notes_chunks.count() > 0 && AppTestAccess::links_page(app)->render_count() > before; }));

    // A theme switch keeps the language: the new pages come up in Arabic.
    app->set_theme("light");
    ASSERT_TRUE(wait_until([&] { return !AppTestAccess::_theme_switching(app); }));
    pump(20);
    // The pages are fetched again after the switch; pointers from before it would point to deleted
    // widgets.
    EXPECT_EQ(header(AppTestAccess::links_page(app))->text(), QString::fromUtf8("مكتبة الروابط"));
    EXPECT_EQ(header(AppTestAccess::notes_page(app))->text(), QString::fromUtf8("الملاحظات"));
    EXPECT_EQ(AppTestAccess::btn_notes(app)->text(), QString::fromUtf8("الملاحظات"));
}

}  // namespace
