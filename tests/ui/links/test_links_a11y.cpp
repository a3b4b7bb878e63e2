// The links page through its accessibility interface, as a screen reader or a test driver uses
// it: the view switch and the link menu must work as they do with the mouse.
#include "pellio/core/foundation/constants.h"
#include "pellio/core/storage/db.h"
#include "pellio/ui/dialogs/link_dialogs.h"
#include "pellio/ui/links/links_page.h"
#include "pellio/ui/session/session.h"
#include "pellio/ui/shell/app.h"
#include "pellio/ui/style/segmented_button.h"
#include "support/links_page_access.h"
#include "support/test_env.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace pellio::testing {
namespace {

class LinksA11yTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = new App();
        pump(20);
        page = app->findChild<LinksPage*>();
        ASSERT_NE(page, nullptr);
        toggle = page->findChild<SegmentedButton*>(QStringLiteral("toggle"));
        ASSERT_NE(toggle, nullptr);
    }

    void TearDown() override
    {
        // Deleting one dialog can delete another of the list: hold them by guarded pointers.
        QList<QPointer<QWidget>> dialogs;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog*>(w) != nullptr) {
                dialogs << w;
            }
        }
        for (const QPointer<QWidget>& w : dialogs) {
            delete w.data();
        }
        delete app.data();
        pump(5);
    }

    QPointer<App> app;
    LinksPage* page = nullptr;
    SegmentedButton* toggle = nullptr;
};

TEST_F(LinksA11yTest, EveryActionOfAViewSegmentChoosesItAsAClickDoes)
{
    QPushButton* desktop = toggle->segment(QStringLiteral("Desktop"));
    QPushButton* list = toggle->segment(QStringLiteral("List"));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(iface, nullptr);
    ASSERT_NE(iface->actionInterface(), nullptr);
    const QStringList actions = iface->actionInterface()->actionNames();
    ASSERT_FALSE(actions.isEmpty());
    for (const QString& action : actions) {
        if (action == QAccessibleActionInterface::setFocusAction()) {
            continue;
        }
        SCOPED_TRACE(action.toStdString());
        desktop->click();
        pump(20);
        ASSERT_EQ(page->view_mode(), ViewMode::desktop);

        const int renders = page->render_count();
        iface->actionInterface()->doAction(action);
        // A press is animated: it lands a moment later, as a click would.
        EXPECT_TRUE(wait_until([&] { return page->view_mode() == ViewMode::list; }, 1000));
        EXPECT_TRUE(list->isChecked());
        EXPECT_FALSE(desktop->isChecked());
        EXPECT_EQ(page->render_count(), renders + 1);

        // Pressing the chosen segment again keeps it chosen and draws again, as a click does.
        iface->actionInterface()->doAction(action);
        EXPECT_TRUE(wait_until([&] { return page->render_count() == renders + 2; }, 1000));
        EXPECT_TRUE(list->isChecked());
        EXPECT_FALSE(desktop->isChecked());
        EXPECT_EQ(page->view_mode(), ViewMode::list);
    }
}

// The open menu of the header's tools button is one of the page's accessible children, with its
// items, as a screen reader walks down from the window.
TEST_F(LinksA11yTest, TheToolsMenuIsReachableWhileOpen)
{
    auto* button = page->findChild<QToolButton*>(QStringLiteral("btn_link_care"));
    ASSERT_NE(button, nullptr);
    QStringList items;
    QTimer::singleShot(100, page, [&] {
        QAccessibleInterface* host = QAccessible::queryAccessibleInterface(page);
        for (int i = 0; i < host->childCount(); ++i) {
            QAccessibleInterface* child = host->child(i);
            if (child == nullptr || child->role() != QAccessible::PopupMenu) {
                continue;
            }
            EXPECT_EQ(host->indexOfChild(child), i);
            for (int j = 0; j < child->childCount(); ++j) {
                if (child->child(j)->role() == QAccessible::MenuItem) {
                    items << child->child(j)->text(QAccessible::Name);
                }
            }
        }
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
    });
    button->showMenu();
    EXPECT_TRUE(items.contains(QStringLiteral("Check links"))) << items.join(u',').toStdString();
    QAccessibleInterface* host = QAccessible::queryAccessibleInterface(page);
    for (int i = 0; i < host->childCount(); ++i) {
        EXPECT_NE(host->child(i)->role(), QAccessible::PopupMenu);
    }
}

TEST_F(LinksA11yTest, TheLinkMenuIsReachableAndItsItemsWorkThroughTheirActions)
{
    {
        Database second(QDir(local_app_data()).filePath(APP_SLUG + QStringLiteral("/") + DB_NAME));
        second.add_link(QStringLiteral("Example"), QStringLiteral("https://example.org"), std::nullopt,
                        std::nullopt);
    }
    const qint64 id = app->session()->library().db().list_links().front().id;

    QStringList items;
    bool found_in_page = false;
    QTimer::singleShot(100, page, [&] {
        // The open menu is one of the page's accessible children. (Its own parent link names the
        // application, as Qt does for every pop-up window; tools walk down from the window.)
        QAccessibleInterface* host = QAccessible::queryAccessibleInterface(page);
        QAccessibleInterface* menu_iface = nullptr;
        for (int i = 0; i < host->childCount(); ++i) {
            QAccessibleInterface* child = host->child(i);
            if (child != nullptr && child->role() == QAccessible::PopupMenu) {
                menu_iface = child;
                found_in_page = host->indexOfChild(child) == i;
            }
        }
        if (menu_iface == nullptr) {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                menu->close();
            }
            return;
        }
        QAccessibleInterface* edit = nullptr;
        for (int i = 0; i < menu_iface->childCount(); ++i) {
            QAccessibleInterface* item = menu_iface->child(i);
            if (item->role() == QAccessible::MenuItem) {
                items << item->text(QAccessible::Name);
                if (item->text(QAccessible::Name) == QLatin1StringView("Edit")) {
                    edit = item;
                }
            }
        }
        if (edit != nullptr) {
            edit->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        }
    });
    page->_show_link_menu(page->mapToGlobal(QPoint(100, 100)), id);

    // The menu closed once its item ran, and the item did what a click does.
    EXPECT_TRUE(found_in_page);
    EXPECT_EQ(items, (QStringList{QStringLiteral("Open"), QStringLiteral("Edit"), QStringLiteral("Delete")}));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(wait_until([&] { return app->findChild<EditLinkDialog*>() != nullptr; }, 1000));
    // Closed, it is no longer listed.
    QAccessibleInterface* host = QAccessible::queryAccessibleInterface(page);
    for (int i = 0; i < host->childCount(); ++i) {
        ASSERT_NE(host->child(i), nullptr);
        EXPECT_NE(host->child(i)->role(), QAccessible::PopupMenu);
    }
}

}  // namespace
}  // namespace pellio::testing
