/*
 * Tests the sidebar in two ways: icon images are drawn directly and probed pixel by pixel, and the
 * rest runs through a complete App window. Clicks are sent with QTest, and the results are read
 * from the widgets and state that App exposes. Visibility and page geometry settle through the
 * event loop, so the collapse test waits for them instead of reading them at once. Link opening is
 * observed through the scripted seam's record of calls.
 */
#include "pellio/ui/shell/app.h"
#include "pellio/core/foundation/constants.h"
#include "pellio/core/foundation/i18n.h"
#include "pellio/ui/links/links_page.h"
#include "pellio/ui/notes/notes_page.h"
#include "pellio/ui/style/theme.h"
#include "pellio/ui/style/widgets.h"
#include "support/scripted_seam.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace pellio;
using pellio::testing::wait_until;

namespace {

// Expected coverage of one icon. Points count from the top left corner, so at size 24 each
// coordinate runs from 0 to 23.
struct Shape {
    const char* kind;
    std::vector<QPoint> on;   // pixels the outline covers
    std::vector<QPoint> off;  // pixels that stay transparent
};

// Points on and off the outlines of the four icons at size 24.
TEST(SidebarIcons, ShapesAtSize24)
{
    // The clear points include the hollow parts, so a filled shape fails as well as a missing
    // line. In the link icon, (2, 12) is on the outline while (8, 12) inside it must be clear.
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
        ASSERT_EQ(img.size(), QSize(24, 24));
        for (const QPoint& p : s.on) {
            // Alpha 120 of 255 accepts an edge pixel that smoothing covers only in part. Clear
            // points get no such margin, so they must be chosen away from the strokes.
            EXPECT_GE(img.pixelColor(p).alpha(), 120) << p.x() << "," << p.y();
        }
        for (const QPoint& p : s.off) {
            EXPECT_EQ(img.pixelColor(p).alpha(), 0) << p.x() << "," << p.y();
        }
        // Only the ink colour is used.
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 24; ++x) {
                const QColor c = img.pixelColor(x, y);
                // Partly covered pixels are skipped, because premultiplied alpha can round their
                // colour slightly away from the ink.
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
    // The window must be on screen first: a child of a hidden window reports isVisible() as false,
    // so the sidebar check after the click would prove nothing.
    ASSERT_TRUE(wait_until([&] { return app->isVisible(); }));
    // Kept to compare after the collapse and expand, when the count must not have grown.
    const int draws = app->sidebar_icon_draws;
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(app->sidebar->width(), 290);
    // One less than the sidebar's width of 290. Once collapsed, the button moves to 0 so that it
    // can still be reached.
    EXPECT_EQ(app->sidebar_toggle_btn->x(), 289);
    EXPECT_EQ(app->sidebar_toggle_btn->text(), "<");
    EXPECT_EQ(app->sidebar_toggle_btn->fill_color(), QColor("#0F1730"));
    ASSERT_TRUE(app->sidebar_title);
    EXPECT_EQ(app->sidebar_title->text(), "Pellio\nVORNA Pro");

    QTest::mouseClick(app->sidebar_toggle_btn, Qt::LeftButton);
    EXPECT_TRUE(app->sidebar_collapsed);
    EXPECT_FALSE(app->sidebar->isVisible());
    EXPECT_EQ(app->sidebar_toggle_btn->text(), ">");
    EXPECT_EQ(app->sidebar_toggle_btn->x(), 0);
    EXPECT_EQ(app->sidebar_toggle_btn->fill_color(), QColor("#0B1020"));
    // Hover equals fill here, so the collapsed button does not change colour under the mouse.
    EXPECT_EQ(app->sidebar_toggle_btn->hover_color(), QColor("#0B1020"));
    EXPECT_TRUE(app->btn_links->text().isEmpty());
    // The page must take over the freed space: its left edge moves from 290 to 0 and its width
    // grows to that of the window.
    ASSERT_TRUE(wait_until([&] { return app->main->x() == 0 && app->main->width() == app->width(); }));
    // The collapse re-applied the language, which writes the settings.
    EXPECT_TRUE(QFile::exists(QDir(app->data_dir).filePath("settings.json")));

    QTest::mouseClick(app->sidebar_toggle_btn, Qt::LeftButton);
    EXPECT_FALSE(app->sidebar_collapsed);
    EXPECT_TRUE(app->sidebar->isVisible());
    EXPECT_EQ(app->sidebar_toggle_btn->text(), "<");
    EXPECT_EQ(app->sidebar_toggle_btn->x(), 289);
    EXPECT_EQ(app->sidebar_toggle_btn->fill_color(), QColor("#0F1730"));
    EXPECT_EQ(app->btn_links->text(), "Link Library");
    ASSERT_TRUE(app->sidebar_title);
    EXPECT_EQ(app->btn_links->border_color(), QColor("#57E6FF"));
    EXPECT_EQ(app->sidebar_icon_draws, draws);  // icons reused
    EXPECT_EQ(app->theme_name, "dark");
    ASSERT_TRUE(wait_until([&] { return app->main->x() == 290; }));
    delete app;
}

TEST(Sidebar, ArabicWhileCollapsedEmptiesButtons)
{
    auto* app = new App();
    // Collapse comes first, so the language change must not put the new labels back on the hidden
    // sidebar's buttons.
    app->toggle_sidebar();
    app->set_language("ar");
    for (auto* b : {app->btn_links.data(), app->btn_categories.data(), app->btn_notes.data(),
                    app->btn_settings.data()}) {
        EXPECT_TRUE(b->text().isEmpty());
    }
    // The translated title proves that the language did change, so the empty buttons are not just
    // the result of a call that did nothing.
    EXPECT_EQ(app->windowTitle(), QString::fromUtf8("بيليو - VORNA"));
    delete app;
}

TEST(Sidebar, FooterVersionAndMakerNotice)
{
    auto* app = new App();
    EXPECT_EQ(app->version_label->text(), "v1.0.4");
    EXPECT_EQ(app->maker_label->text(), MAKER_NOTICE);
    // WindowText is the palette role a QLabel normally paints its text with.
    EXPECT_EQ(app->maker_label->palette().color(QPalette::WindowText), QColor("#57E6FF"));
    EXPECT_EQ(app->version_label->palette().color(QPalette::WindowText), QColor("#A9B3E6"));
    // Remembered to show that clicking the notice opens a link without switching the page.
    QWidget* before = app->active_page;
    QTest::mouseClick(app->maker_label, Qt::LeftButton);
    const auto opened = pellio::testing::scripted().calls_of("open_url");
    // Stops the test before opened[0] is read from an empty list, and also catches a click that
    // opens the link twice.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].text, MAKER_URL);
    EXPECT_TRUE(MAKER_URL.startsWith("https://"));
    EXPECT_EQ(app->active_page, before);
    delete app;
}

TEST(Sidebar, NavigationButtonsSwitchPages)
{
    auto* app = new App();
    // Notes goes first, so the click on links has to change the page even if links was the
    // starting page.
    QTest::mouseClick(app->btn_notes, Qt::LeftButton);
    EXPECT_EQ(app->active_page, static_cast<QWidget*>(app->notes_page.data()));
    QTest::mouseClick(app->btn_links, Qt::LeftButton);
    EXPECT_EQ(app->active_page, static_cast<QWidget*>(app->links_page.data()));
    delete app;
}

}  // namespace
