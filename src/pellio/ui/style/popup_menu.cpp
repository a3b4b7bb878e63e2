#include "pellio/ui/style/popup_menu.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QMenu>
#include <QPointer>
#include <QVariant>

namespace pellio {

namespace {

const char* const HOST_PROPERTY = "pellio_popup_host";

// The menu each host has open. Qt leaves pop-up windows out of the accessible tree (they are
// neither a child of their parent nor a top-level window of the application), so the host adds
// its open menu as a last child.
QHash<const QWidget*, QPointer<QMenu>>& open_menus()
{
    static QHash<const QWidget*, QPointer<QMenu>> menus;
    return menus;
}

QMenu* open_menu_of(const QWidget* host)
{
    const auto it = open_menus().constFind(host);
    return it == open_menus().constEnd() ? nullptr : it->data();
}

class PopupHostAccessible : public QAccessibleWidget {
public:
    explicit PopupHostAccessible(QWidget* host) : QAccessibleWidget(host, QAccessible::Client) {}

    int childCount() const override
    {
        return QAccessibleWidget::childCount() + (open_menu_of(widget()) != nullptr ? 1 : 0);
    }

    QAccessibleInterface* child(int index) const override
    {
        const int own = QAccessibleWidget::childCount();
        if (index == own) {
            if (QMenu* menu = open_menu_of(widget())) {
                return QAccessible::queryAccessibleInterface(menu);
            }
        }
        return QAccessibleWidget::child(index);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        QMenu* menu = open_menu_of(widget());
        if (menu != nullptr && child != nullptr && child->object() == menu) {
            return QAccessibleWidget::childCount();
        }
        return QAccessibleWidget::indexOfChild(child);
    }
};

QAccessibleInterface* popup_host_factory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget != nullptr && widget->property(HOST_PROPERTY).toBool()) {
        return new PopupHostAccessible(widget);
    }
    return nullptr;
}

void announce_when_shown(QMenu* menu)
{
    // An assistive tool triggers an item without closing the menu; a click closes it first.
    QObject::connect(menu, &QMenu::triggered, menu, &QWidget::close);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
        QAccessibleEvent shown(menu, QAccessible::ObjectCreated);
        QAccessible::updateAccessibility(&shown);
    });
}

}  // namespace

void mark_popup_host(QWidget* host)
{
    static const bool installed = [] {
        QAccessible::installFactory(popup_host_factory);
        return true;
    }();
    Q_UNUSED(installed);
    host->setProperty(HOST_PROPERTY, true);
    // An interface made before the mark is the plain one: replace it.
    if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(host);
        iface != nullptr && dynamic_cast<PopupHostAccessible*>(iface) == nullptr) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
    }
}

void exec_popup_menu(QWidget* host, QMenu* menu, const QPoint& global_pos)
{
    announce_when_shown(menu);
    open_menus().insert(host, menu);
    menu->exec(global_pos);
    open_menus().remove(host);
}

void track_popup_menu(QMenu* menu)
{
    // Registered first, so that the host lists the menu by the time the menu is announced.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
        for (QWidget* w = menu->parentWidget(); w != nullptr; w = w->parentWidget()) {
            if (w->property(HOST_PROPERTY).toBool()) {
                open_menus().insert(w, menu);
                return;
            }
        }
    });
    QObject::connect(menu, &QMenu::aboutToHide, menu, [menu] {
        for (auto it = open_menus().begin(); it != open_menus().end();) {
            it = it->data() == menu ? open_menus().erase(it) : std::next(it);
        }
    });
    announce_when_shown(menu);
}

}  // namespace pellio
