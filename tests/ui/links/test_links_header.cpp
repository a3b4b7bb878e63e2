// The links page's header at the window sizes people use, in both languages, with the sidebar
// shown and hidden: the heading always whole, no control on top of another.
#include "pellio/core/foundation/i18n.h"
#include "pellio/ui/links/links_page.h"
#include "pellio/ui/shell/app.h"
#include "support/test_env.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QLabel>
#include <QPointer>

namespace pellio::testing {
namespace {

// A widget's rectangle in `page` coordinates.
QRect rect_in(const QWidget* widget, const QWidget* page)
{
    return {widget->mapTo(page, QPoint(0, 0)), widget->size()};
}

void expect_header_sound(LinksPage* page)
{
    auto* header = page->findChild<QWidget*>(QStringLiteral("header"));
    ASSERT_NE(header, nullptr);
    const QRect header_rect = rect_in(header, page);
    EXPECT_LE(header_rect.right(), page->width() - 1);

    const char* names[] = {"title_row", "cat_filter_opt", "sort_opt",
                           "toggle",    "search_entry",   "btn_add_link"};
    std::vector<std::pair<std::string, QRect>> placed;
    for (const char* name : names) {
        auto* widget = header->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_TRUE(widget->isVisible()) << name;
        const QRect r = rect_in(widget, page);
        EXPECT_FALSE(r.isEmpty()) << name;
        EXPECT_TRUE(header_rect.contains(r)) << name << " lies outside the header";
        for (const auto& [other, other_rect] : placed) {
            EXPECT_FALSE(r.intersects(other_rect)) << name << " overlaps " << other;
        }
        placed.emplace_back(name, r);
    }

    // The heading shows whole: its label has room for all of its text, inside its row.
    auto* label = header->findChild<QLabel*>(QStringLiteral("header_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), t(QStringLiteral("link_library")));
    EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()));
    auto* title_row = header->findChild<QWidget*>(QStringLiteral("title_row"));
    EXPECT_TRUE(rect_in(title_row, page).contains(rect_in(label, page)));
    if (auto* logo = header->findChild<QLabel*>(QStringLiteral("page_logo"))) {
        EXPECT_FALSE(rect_in(logo, page).intersects(rect_in(label, page)));
    }

    // The panel below starts under the header.
    auto* container = page->findChild<QWidget*>(QStringLiteral("container"));
    ASSERT_NE(container, nullptr);
    EXPECT_GT(rect_in(container, page).top(), header_rect.bottom());
}

TEST(LinksHeader, HeadingWholeAndControlsApartAtEverySizeLanguageAndSidebarState)
{
    QPointer<App> app = new App();
    pump(20);
    auto* page = app->findChild<LinksPage*>();
    auto* sidebar = app->findChild<QWidget*>(QStringLiteral("sidebar"));
    auto* sidebar_toggle = app->findChild<QAbstractButton*>(QStringLiteral("sidebar_toggle_btn"));
    ASSERT_NE(page, nullptr);
    ASSERT_NE(sidebar, nullptr);
    ASSERT_NE(sidebar_toggle, nullptr);
    app->setWindowState(Qt::WindowNoState);

    // The minimum size, a maximised window on a 1280 x 800 screen, and a large one.
    const QSize sizes[] = {{1100, 700}, {1280, 770}, {1600, 1000}};
    const char* languages[] = {"en", "ar"};
    for (const QSize& size : sizes) {
        for (const char* lang : languages) {
            for (const bool collapsed : {false, true}) {
                SCOPED_TRACE(::testing::Message() << size.width() << "x" << size.height() << " " << lang
                                                  << (collapsed ? " collapsed" : " expanded"));
                app->set_language(QString::fromLatin1(lang));
                if (sidebar->isVisible() == collapsed) {
                    sidebar_toggle->click();
                }
                app->resize(size);
                pump(30);
                ASSERT_EQ(app->size(), size);
                ASSERT_EQ(sidebar->isVisible(), !collapsed);
                expect_header_sound(page);
            }
        }
    }
    delete app.data();
    pump(5);
}

}  // namespace
}  // namespace pellio::testing
