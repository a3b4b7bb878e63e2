/*
 * Runs a whole App window through startup, page changes, closing, and language and theme changes,
 * checking both the widgets and the settings.json left on disk. Tests that need stored settings
 * write the file before they construct App, because the constructor already applies it. LANG and
 * THEME are globals, so they outlive a deleted App and a test must not rely on the last one's
 * values. A theme switch, a notes render and a close can finish after the call returns, so those
 * tests wait for the result. Most tests delete their App themselves; the close test watches the
 * window delete itself.
 */
#include "pellio/core/foundation/constants.h"
#include "pellio/core/foundation/i18n.h"
#include "pellio/core/storage/db.h"
#include "pellio/ui/links/links_page.h"
#include "pellio/ui/notes/notes_page.h"
#include "pellio/ui/session/session.h"
#include "pellio/ui/shell/app.h"
#include "pellio/ui/style/theme.h"
#include "support/app_access.h"
#include "support/scripted_seam.h"
#include "support/test_env.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>

namespace pellio {
// Each render of the notes page takes a new token; counting tokens counts renders.
struct NotesPageTestAccess {
    // The result can be empty, so a test waits for a value before it keeps one to compare with.
    static std::optional<QString> token(const NotesPage* page) { return page->_render_token.current(); }
};
}  // namespace pellio

using namespace pellio;
using pellio::testing::find_sidebar;
using pellio::testing::pump;
using pellio::testing::wait_until;

namespace {

QString data_folder()
{
    // Asked for on each call rather than kept, so the path follows whatever local_app_data() gives
    // at that moment.
    return QDir(pellio::testing::local_app_data()).filePath("voRNA_pro_pellio");
}

// Writes the bytes as given, so a test can store wrong types or a document that is no object.
// Opening with WriteOnly drops the old contents, and the file is closed on return, before an App
// reads it. A failed ASSERT_TRUE leaves only this function; the calling test goes on.
void write_settings(const QByteArray& json)
{
    // No App has run yet to make the folder, and QFile does not create missing folders.
    QDir().mkpath(data_folder());
    QFile f(QDir(data_folder()).filePath("settings.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(json);
}

QByteArray read_settings()
{
    QFile f(QDir(data_folder()).filePath("settings.json"));
    // A missing file reads as empty, so a later comparison fails in the test instead of stopping
    // here.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(AppStartup, FreshFolderStartsEnglishDarkOnLinks)
{
    // Nothing is pumped between the constructor and the checks, so all of them, visibility
    // included, must hold as soon as it returns.
    auto* app = new App();
    EXPECT_TRUE(QDir(data_folder()).exists());
    EXPECT_EQ(app->windowTitle(), "Pellio - VORNA Pro");
    EXPECT_EQ(app->current_theme(), "dark");
    EXPECT_EQ(appearance_mode(), "Dark");
    EXPECT_EQ(THEME[ColorRole::bg], "#0B1020");
    EXPECT_EQ(app->minimumSize(), QSize(1100, 700));
    EXPECT_TRUE(app->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(AppTestAccess::active_page(app), AppTestAccess::links_page(app));
    EXPECT_TRUE(AppTestAccess::links_page(app)->isVisible());
    EXPECT_FALSE(AppTestAccess::notes_page(app)->isVisible());
    // The border marks the active page: its button has an accent colour, the others share one
    // neutral colour.
    EXPECT_EQ(AppTestAccess::btn_links(app)->border_color(), QColor("#57E6FF"));
    EXPECT_EQ(AppTestAccess::btn_notes(app)->border_color(), QColor("#273463"));
    EXPECT_EQ(AppTestAccess::btn_categories(app)->border_color(), QColor("#273463"));
    EXPECT_EQ(app->palette().color(QPalette::Window), QColor("#0B1020"));
    // Starting on the defaults must not store them; the file comes with the first change.
    EXPECT_FALSE(QFile::exists(QDir(data_folder()).filePath("settings.json")));
    delete app;
}

// The icon goes on once the first frame is out: every size of the icon file and the logo itself,
// on the main window and as the default for windows made later.
TEST(AppStartup, WindowIconArrivesAfterTheFirstFrame)
{
    auto* app = new App();
    // The attribute is set when the window gets an icon of its own. Checking windowIcon() alone
    // could be met by the application's icon, which Qt falls back to.
    ASSERT_TRUE(wait_until([&] { return app->testAttribute(Qt::WA_SetWindowIcon); }));
    const QList<QSize> sizes = app->windowIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    EXPECT_TRUE(sizes.contains(QSize(256, 256)));
    // Equal cache keys mean that window and application share one icon, not two that look alike.
    EXPECT_EQ(QApplication::windowIcon().cacheKey(), app->windowIcon().cacheKey());
    QWidget later;
    EXPECT_FALSE(later.windowIcon().isNull());
    delete app;
}

TEST(AppStartup, LanguageAndThemeFromSettings)
{
    // Names are trimmed and matched in any case, so " AR " gives Arabic and "LIGHT" gives light.
    // An unknown name, an empty one, a number or a document that is an array falls back to the
    // English title and the dark theme. In " Light\n" the backslash reaches the file as a JSON
    // escape, so the parsed name ends in a line break.
    const struct {
        const char* json;
        const char* title;
        const char* theme;
    } cases[] = {
        {R"({"lang": " AR ", "theme": "LIGHT"})", "بيليو - VORNA", "light"},
        {R"({"lang": "fr", "theme": "blue"})", "Pellio - VORNA Pro", "dark"},
        {R"({"lang": "", "theme": ""})", "Pellio - VORNA Pro", "dark"},
        {R"({"lang": 7, "theme": 5})", "Pellio - VORNA Pro", "dark"},
        {R"({"theme": " Light\n"})", "Pellio - VORNA Pro", "light"},
        {R"([1])", "Pellio - VORNA Pro", "dark"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // The first row leaves the global language Arabic. Later rows name no usable language, so
        // without this reset they could come up with the Arabic title.
        set_lang("en");
        write_settings(c.json);
        auto* app = new App();
        EXPECT_EQ(app->windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(app->current_theme(), QLatin1StringView(c.theme));
        const bool light = QLatin1StringView(c.theme) == QLatin1StringView("light");
        EXPECT_EQ(appearance_mode(), QLatin1StringView(light ? "Light" : "Dark"));
        EXPECT_EQ(THEME[ColorRole::bg], QLatin1StringView(light ? "#F6F8FF" : "#0B1020"));
        EXPECT_EQ(find_sidebar(app)->fill(), QColor(light ? "#FFFFFF" : "#0F1730"));
        delete app;
    }
}

TEST(ShowPage, MovesPagesAndMarksButtons)
{
    auto* app = new App();
    // A child widget counts as visible only while its window is shown, so the page checks need
    // this first.
    ASSERT_TRUE(wait_until([&] { return app->isVisible(); }));
    app->show_page("notes");
    EXPECT_EQ(AppTestAccess::active_page(app), AppTestAccess::notes_page(app));
    EXPECT_TRUE(AppTestAccess::notes_page(app)->isVisible());
    EXPECT_FALSE(AppTestAccess::links_page(app)->isVisible());
    EXPECT_EQ(AppTestAccess::btn_notes(app)->border_color(), QColor("#B35CFF"));
    EXPECT_EQ(AppTestAccess::btn_links(app)->border_color(), QColor("#273463"));
    EXPECT_EQ(AppTestAccess::btn_settings(app)->border_color(), QColor("#273463"));
    ASSERT_TRUE(
        wait_until([&] { return NotesPageTestAccess::token(AppTestAccess::notes_page(app)).has_value(); }));
    // Kept to tell the next render apart, since each one has its own token.
    const auto first = NotesPageTestAccess::token(AppTestAccess::notes_page(app));

    // Showing it again renders again.
    app->show_page("notes");
    ASSERT_TRUE(
        wait_until([&] { return NotesPageTestAccess::token(AppTestAccess::notes_page(app)) != first; }));

    // Only the exact name "notes" opens the notes page; an empty, differently cased or unknown
    // name leads to the links page.
    for (const char* other : {"", "links", "NOTES", "anything"}) {
        SCOPED_TRACE(other);
        // Goes back to notes first, so that each name has a page change to cause.
        app->show_page("notes");
        app->show_page(QString::fromUtf8(other));
        EXPECT_EQ(AppTestAccess::active_page(app), AppTestAccess::links_page(app));
        EXPECT_EQ(AppTestAccess::btn_links(app)->border_color(), QColor("#57E6FF"));
        EXPECT_EQ(AppTestAccess::btn_notes(app)->border_color(), QColor("#273463"));
    }
    delete app;
}

TEST(AppClose, ClosesDatabaseAndWindowEvenWhenAlreadyClosed)
{
    // QPointer turns null when its object is destroyed, which is how the test sees the window go.
    // There is no delete here because closing does it.
    QPointer<App> app = new App();
    // Closed ahead of time, so that on_close() meets a library that is already closed.
    app->session()->library().close();
    app->on_close();
    ASSERT_TRUE(wait_until([&] { return app.isNull(); }));

    QPointer<App> second = new App();
    // The window manager's close request takes the same way.
    second->close();
    ASSERT_TRUE(wait_until([&] { return second.isNull(); }));
}

TEST(SetLanguage, RelabelsAndKeepsUnknownSettings)
{
    write_settings(R"({"window": {"w": 3}, "lang": "en"})");
    auto* app = new App();
    app->set_language("ar");
    EXPECT_EQ(app->windowTitle(), QString::fromUtf8("بيليو - VORNA"));
    EXPECT_EQ(AppTestAccess::btn_links(app)->text(), QString::fromUtf8("مكتبة الروابط"));
    EXPECT_EQ(AppTestAccess::btn_categories(app)->text(), QString::fromUtf8("إدارة التصنيفات"));
    EXPECT_EQ(AppTestAccess::btn_notes(app)->text(), QString::fromUtf8("الملاحظات"));
    EXPECT_EQ(AppTestAccess::btn_settings(app)->text(), QString::fromUtf8("الإعدادات"));
    // Compared byte for byte: two-space indent, no line break at the end, and keys in their stored
    // order. Sorted keys would put "lang" before "window" and fail.
    EXPECT_EQ(read_settings(), "{\n  \"window\": {\n    \"w\": 3\n  },\n  \"lang\": \"ar\"\n}");

    // An unknown code leaves the language but is stored as given.
    app->set_language("fr");
    // From here the file and the running window differ: the window stays Arabic while "fr" is
    // stored.
    EXPECT_TRUE(LANG == "ar");
    EXPECT_TRUE(read_settings().contains("\"lang\": \"fr\""));
    delete app;
}

TEST(SetTheme, RebuildsInNewPaletteAndStoresName)
{
    auto* app = new App();
    app->show_page("notes");
    // Taken before the switch; its turning null later shows that the page was replaced, not just
    // recoloured.
    QPointer<LinksPage> old_links = AppTestAccess::links_page(app);
    app->set_theme("  LIGHT ");
    // A second request during the switch only stores its name.
    app->set_theme("blue");
    ASSERT_TRUE(wait_until([&] { return !AppTestAccess::_theme_switching(app); }));
    EXPECT_EQ(app->current_theme(), "light");
    EXPECT_EQ(THEME[ColorRole::bg], "#F6F8FF");
    EXPECT_EQ(appearance_mode(), "Light");
    EXPECT_TRUE(old_links.isNull());
    EXPECT_EQ(AppTestAccess::active_page(app), AppTestAccess::notes_page(app));
    EXPECT_EQ(find_sidebar(app)->fill(), QColor("#FFFFFF"));
    EXPECT_EQ(AppTestAccess::btn_notes(app)->border_color(), QColor("#7C3AED"));
    // "blue" is no known theme, so it is stored as "dark", while the window finishes the switch to
    // light.
    EXPECT_TRUE(read_settings().contains("\"theme\": \"dark\""));
    delete app;
}

}  // namespace
