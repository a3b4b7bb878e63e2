/*
 * Checks the sidebar's icons pixel by pixel, then the sidebar of a running App: its size and place
 * when open and collapsed, its labels, its footer and its page buttons. The icon test calls the
 * drawing function directly and needs no window; every other test builds an App and deletes it at
 * the end. Expanding rebuilds the sidebar, so its widgets are looked up again for each check
 * instead of being held. A count of icon draws, taken before a change and compared after it, shows
 * that icons are reused.
 */
#include "pellio/core/foundation/constants.h"
#include "pellio/core/foundation/i18n.h"
#include "pellio/ui/links/links_page.h"
#include "pellio/ui/notes/notes_page.h"
#include "pellio/ui/shell/app.h"
#include "pellio/ui/style/theme.h"
#include "support/app_access.h"
#include "support/scripted_seam.h"
#include "support/test_env.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>

using namespace pellio;
using pellio::testing::find_main;
using pellio::testing::find_sidebar;
using pellio::testing::find_sidebar_toggle;
using pellio::testing::wait_until;

namespace {

// One icon with sample pixels, given as x and y from the top left corner. A faint edge pixel, with
// an alpha from 1 to 119, fits neither list.
struct Shape {
    const char* kind;
    std::vector<QPoint> on;   // pixels the outline covers
    std::vector<QPoint> off;  // pixels that stay transparent
};

// Points on and off the outlines of the four icons at size 24.
TEST(SidebarIcons, ShapesAtSize24)
{
    // Some points in the off lists lie inside the shapes, such as (8, 12) in "link" and (12, 12)
    // in "settings". They make sure that the icons are drawn as outlines and not filled.
    const Shape shapes[] = {
        {"link",
         {{2, 12}, {13, 12}, {8, 6}, {8, 17}, {10, 12}, {21, 12}, {16, 6}, {12, 12}},
         {{8, 12}, {16, 12}, {0, 12}, {23, 12}, {12, 3}, {12, 21}}},
        {"categories",
         {{4, 7}, {19, 7}, {12, 6}, {12, 9}, {12, 11}, {12, 14}, {12, 16}, {12, 19}},
         {{12, 4}, {12, 10}, {12, 15}, {12, 21}, {2, 12}, {22, 12}}},
        {"note",
         {{4, 12}, {20, 12}, {9, 4}, {9, 20}, {14, 7}, {17, 10}, {17, 7}},
         {{9, 12}, {2, 2}, {22, 22}, {11, 2}}},
        {"settings",
         {{6, 12}, {17, 12}, {12, 6}, {12, 17}, {21, 12}, {18, 18}, {12, 21}, {6, 18}},
         {{12, 12}, {12, 2}, {2, 12}, {3, 3}, {20, 4}}},
    };
    const QColor ink("#E8ECFF");
    for (const auto& s : shapes) {
        SCOPED_TRACE(s.kind);
        const QImage img = draw_sidebar_icon(QString::fromUtf8(s.kind), 24, ink);
        // Checked first, so that the pixel reads below stay inside the image.
        ASSERT_EQ(img.size(), QSize(24, 24));
        for (const QPoint& p : s.on) {
            // A little under half of full cover (255), so that a line with smoothed edges still
            // counts as drawn.
            EXPECT_GE(img.pixelColor(p).alpha(), 120) << p.x() << "," << p.y();
        }
        for (const QPoint& p : s.off) {
            EXPECT_EQ(img.pixelColor(p).alpha(), 0) << p.x() << "," << p.y();
        }
        // Only the ink colour is used.
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 24; ++x) {
                const QColor c = img.pixelColor(x, y);
                // Only fully opaque pixels are compared, because the colour of a partly covered
                // one can come back slightly rounded.
                if (c.alpha() == 255) {
                    EXPECT_EQ(c.rgb(), ink.rgb());
                }
            }
        }
    }
}

TEST(Sidebar, CollapseAndExpand)
{
    auto* app = new App();
    app->resize(1200, 800);
    ASSERT_TRUE(wait_until([&] { return app->isVisible(); }));
    // Kept for the end of the test, where a collapse and an expand must have left it unchanged.
    const int draws = AppTestAccess::sidebar_icon_draws(app);
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(find_sidebar(app)->width(), 290);
    // The sidebar is 290 wide and starts at 0, so the toggle begins on its last pixel column, one
    // less than the width.
    EXPECT_EQ(find_sidebar_toggle(app)->x(), 289);
    EXPECT_EQ(find_sidebar_toggle(app)->text(), "<");
    // The toggle takes the colour of what lies behind it: the panel colour while the sidebar is
    // open, the window background once it is collapsed.
    EXPECT_EQ(find_sidebar_toggle(app)->fill_color(), QColor("#0F1730"));
    ASSERT_TRUE(AppTestAccess::sidebar_title(app));
    EXPECT_EQ(AppTestAccess::sidebar_title(app)->text(), "Pellio\nVORNA Pro");

    QTest::mouseClick(find_sidebar_toggle(app), Qt::LeftButton);
    EXPECT_TRUE(AppTestAccess::sidebar_collapsed(app));
    EXPECT_FALSE(find_sidebar(app)->isVisible());
    EXPECT_EQ(find_sidebar_toggle(app)->text(), ">");
    EXPECT_EQ(find_sidebar_toggle(app)->x(), 0);
    EXPECT_EQ(find_sidebar_toggle(app)->fill_color(), QColor("#0B1020"));
    // Equal to the fill, so the collapsed toggle does not change colour under the pointer.
    EXPECT_EQ(find_sidebar_toggle(app)->hover_color(), QColor("#0B1020"));
    EXPECT_TRUE(AppTestAccess::btn_links(app)->text().isEmpty());
    // The main area takes over the freed width only when the layout has run, so this is waited
    // for, unlike the checks above.
    ASSERT_TRUE(
        wait_until([&] { return find_main(app)->x() == 0 && find_main(app)->width() == app->width(); }));
    // The collapse re-applied the language, which writes the settings.
    EXPECT_TRUE(QFile::exists(QDir(AppTestAccess::data_dir(app)).filePath("settings.json")));

    QTest::mouseClick(find_sidebar_toggle(app), Qt::LeftButton);
    EXPECT_FALSE(AppTestAccess::sidebar_collapsed(app));
    EXPECT_TRUE(find_sidebar(app)->isVisible());
    EXPECT_EQ(find_sidebar_toggle(app)->text(), "<");
    EXPECT_EQ(find_sidebar_toggle(app)->x(), 289);
    EXPECT_EQ(find_sidebar_toggle(app)->fill_color(), QColor("#0F1730"));
    EXPECT_EQ(AppTestAccess::btn_links(app)->text(), "Link Library");
    // The title is made again with the sidebar, so it must be there once more after the expand.
    ASSERT_TRUE(AppTestAccess::sidebar_title(app));
    // The rebuilt button must get its active mark back, though no page was changed.
    EXPECT_EQ(AppTestAccess::btn_links(app)->border_color(), QColor("#57E6FF"));
    EXPECT_EQ(AppTestAccess::sidebar_icon_draws(app), draws);  // icons reused
    EXPECT_EQ(app->current_theme(), "dark");
    ASSERT_TRUE(wait_until([&] { return find_main(app)->x() == 290; }));
    delete app;
}

TEST(Sidebar, ArabicWhileCollapsedEmptiesButtons)
{
    auto* app = new App();
    // Collapsed before the language change, because relabelling must not put text back on buttons
    // that have no room for it.
    app->toggle_sidebar();
    app->set_language("ar");
    for (auto* b : {AppTestAccess::btn_links(app), AppTestAccess::btn_categories(app),
                    AppTestAccess::btn_notes(app), AppTestAccess::btn_settings(app)}) {
        EXPECT_TRUE(b->text().isEmpty());
    }
    // Shows that the language did change, so the empty buttons do not come from a call that did
    // nothing.
    EXPECT_EQ(app->windowTitle(), QString::fromUtf8("بيليو - VORNA"));
    delete app;
}

TEST(Sidebar, FooterVersionAndMakerNotice)
{
    auto* app = new App();
    EXPECT_EQ(AppTestAccess::version_label(app)->text(), "v1.0.4");
    EXPECT_EQ(AppTestAccess::maker_label(app)->text(), MAKER_NOTICE);
    EXPECT_EQ(AppTestAccess::maker_label(app)->palette().color(QPalette::WindowText), QColor("#57E6FF"));
    EXPECT_EQ(AppTestAccess::version_label(app)->palette().color(QPalette::WindowText), QColor("#A9B3E6"));
    // Kept to show that a click on the notice opens the address and leaves the page as it was.
    QWidget* before = AppTestAccess::active_page(app);
    QTest::mouseClick(AppTestAccess::maker_label(app), Qt::LeftButton);
    // The scripted seam records the request, so the test can read which address was asked for.
    const auto opened = pellio::testing::scripted().calls_of("open_url");
    // Exactly one request for one click; this must also hold before the first entry is read.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].text, MAKER_URL);
    EXPECT_TRUE(MAKER_URL.startsWith("https://"));
    EXPECT_EQ(AppTestAccess::active_page(app), before);
    delete app;
}

TEST(Sidebar, NavigationButtonsSwitchPages)
{
    auto* app = new App();
    // App starts on the links page, so notes comes first and both clicks have a page to change.
    QTest::mouseClick(AppTestAccess::btn_notes(app), Qt::LeftButton);
    EXPECT_EQ(AppTestAccess::active_page(app), static_cast<QWidget*>(AppTestAccess::notes_page(app)));
    QTest::mouseClick(AppTestAccess::btn_links(app), Qt::LeftButton);
    EXPECT_EQ(AppTestAccess::active_page(app), static_cast<QWidget*>(AppTestAccess::links_page(app)));
    delete app;
}

// A screen reader and the pointer's tooltip name the buttons in the language just chosen, expanded
// or collapsed, without the sidebar being rebuilt.
TEST(Sidebar, ALiveLanguageSwitchRelabelsTooltipsAndAccessibleNames)
{
    App* app = new App();
    // One App serves both rounds, so the order matters: the expanded round runs first and the
    // second round collapses the sidebar.
    for (const bool collapsed : {false, true}) {
        SCOPED_TRACE(collapsed ? "collapsed" : "expanded");
        if (collapsed) {
            app->toggle_sidebar();
            // The first round ended in Arabic; going back to English gives the next switch
            // something to change.
            app->set_language(QStringLiteral("en"));
        }
        // Counted after the collapse, so that only draws caused by the language switch could make
        // a difference.
        const int draws = AppTestAccess::sidebar_icon_draws(app);
        app->set_language(QStringLiteral("ar"));
        const std::pair<NeonButton*, const char*> buttons[] = {
            {AppTestAccess::btn_links(app), "مكتبة الروابط"},
            {AppTestAccess::btn_categories(app), "إدارة التصنيفات"},
            {AppTestAccess::btn_notes(app), "الملاحظات"},
        };
        for (const auto& [button, arabic] : buttons) {
            const QString text = QString::fromUtf8(arabic);
            EXPECT_EQ(button->toolTip(), text);
            EXPECT_EQ(button->accessibleName(), text);
            // A collapsed button shows no text, so its tooltip and accessible name are then the
            // only places that carry the label.
            EXPECT_EQ(button->text(), collapsed ? QString() : text);
        }
        // A language switch changes words only, so no icon may be drawn again.
        EXPECT_EQ(AppTestAccess::sidebar_icon_draws(app), draws);
    }
    delete app;
}

}  // namespace
