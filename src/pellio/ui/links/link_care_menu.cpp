#include "pellio/ui/links/link_care_menu.h"

#include "pellio/core/foundation/i18n.h"
#include "pellio/core/links/link_search_cache.h"
#include "pellio/ui/links/link_care.h"
#include "pellio/ui/session/session.h"
#include "pellio/ui/style/metrics.h"
#include "pellio/ui/style/popup_menu.h"

#include <QComboBox>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

namespace pellio {

namespace {

// Marks the broken-links entry apart from a category that happens to bear the same name.
constexpr int BROKEN_ROLE = Qt::UserRole + 41;

// The button shows only a symbol, so the translated name is what screen readers and the tooltip
// have to offer.
void name_button(QToolButton* button)
{
    button->setAccessibleName(t(QStringLiteral("link_tools")));
    button->setToolTip(t(QStringLiteral("link_tools")));
}

// The menu's items are made as it opens, in the language and with the count of that moment.
void fill_menu(QMenu* menu, LinkCare* care, const std::function<std::vector<LinkRow>()>& shown_links)
{
    menu->clear();
    const bool idle = care->checker().running() == LinkChecker::Run::none;
    QAction* check = menu->addAction(t(QStringLiteral("check_links")));
    check->setObjectName(QStringLiteral("action_check_links"));
    check->setEnabled(idle);
    // Started once the menu is gone, so the progress window is not opened under it.
    QObject::connect(check, &QAction::triggered, care, [care, shown_links] {
        QTimer::singleShot(0, care, [care, shown_links] { care->checker().check_links(shown_links()); });
    });
    QAction* icons = menu->addAction(t(QStringLiteral("fetch_icons")));
    icons->setObjectName(QStringLiteral("action_fetch_icons"));
    icons->setEnabled(idle);
    QObject::connect(icons, &QAction::triggered, care, [care, shown_links] {
        QTimer::singleShot(0, care,
                           [care, shown_links] { care->checker().fetch_missing_icons(shown_links()); });
    });
    const int moved = care->checker().moved_count();
    QAction* move = menu->addAction(t(QStringLiteral("use_new_addresses")).arg(moved));
    move->setObjectName(QStringLiteral("action_use_new_addresses"));
    move->setEnabled(moved > 0);
    QObject::connect(move, &QAction::triggered, care,
                     [care] { QTimer::singleShot(0, care, [care] { care->use_new_addresses(); }); });
}

}  // namespace

QToolButton* make_link_care_button(QWidget* parent, Session* session, LinkCare* care,
                                   std::function<std::vector<LinkRow>()> shown_links)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("btn_link_care"));
    button->setText(QStringLiteral("\u22EF"));
    button->setCursor(Qt::PointingHandCursor);
    button->setPopupMode(QToolButton::InstantPopup);
    // As tall as the other controls and no wider: the header still fits one row in a window
    // 1440 pixels wide.
    button->setFixedSize(CONTROL_HEIGHT, CONTROL_HEIGHT);
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator{image:none;width:0;}"));
    auto* menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("link_care_menu"));
    button->setMenu(menu);
    // Qt opens it itself; while open, the page lists it for assistive tools.
    track_popup_menu(menu);
    name_button(button);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, care, shown_links = std::move(shown_links)] {
        fill_menu(menu, care, shown_links);
    });
    QObject::connect(session, &Session::language_changed, button, [button] { name_button(button); });
    return button;
}

QString broken_filter_text()
{
    return t(QStringLiteral("broken_links"));
}

void add_broken_filter_entry(QComboBox* box)
{
    box->addItem(broken_filter_text(), true);
    // addItem appends, so the new entry is the last index.
    box->setItemData(box->count() - 1, true, BROKEN_ROLE);
}

// The index is -1 when nothing is chosen. An entry without this role yields an invalid QVariant,
// which toBool() turns into false.
bool broken_filter_chosen(const QComboBox* box)
{
    return box->currentIndex() >= 0 && box->itemData(box->currentIndex(), BROKEN_ROLE).toBool();
}

void add_use_new_address_action(QMenu* menu, LinkCare* care, qint64 link_id)
{
    if (!care->checker().moved_to(link_id)) {
        return;
    }
    QAction* action = menu->addAction(t(QStringLiteral("use_new_address")));
    action->setObjectName(QStringLiteral("action_use_new_address"));
    QObject::connect(action, &QAction::triggered, care, [care, link_id] {
        QTimer::singleShot(0, care, [care, link_id] { care->use_new_address(link_id); });
    });
}

// Takes only the filter and only_ids from the query and always sorts by newest. The cache lives
// for this one call, so nothing is carried over from earlier searches.
std::vector<LinkRow> links_of_filter(Database& db, const LinkQuery& query)
{
    LinkSearchCache cache;
    return run_link_query(db, LinkQuery{query.filter, QString(), SortMode::newest, query.only_ids}, cache);
}

}  // namespace pellio
