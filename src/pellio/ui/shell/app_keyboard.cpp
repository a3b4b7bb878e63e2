// The main window's keyboard: where the focus starts, the Tab order, and the page shortcuts.
#include "pellio/core/foundation/error_report.h"
#include "pellio/ui/dialogs/shortcuts_dialog.h"
#include "pellio/ui/links/links_page.h"
#include "pellio/ui/notes/notes_page.h"
#include "pellio/ui/session/session.h"
#include "pellio/ui/shell/app.h"

#include <QKeySequence>
#include <QLineEdit>
#include <QShortcut>
#include <vector>

namespace pellio {

namespace {

// A new note through the notes page's own action, where the page has one.
template <typename Page>
void add_note_on(Page* page)
{
    if constexpr (requires { page->add_note(); }) {
        page->add_note();
    }
}

QLineEdit* search_entry_of(QWidget* page)
{
    return page != nullptr ? page->findChild<QLineEdit*>(QStringLiteral("search_entry")) : nullptr;
}

// The controls of a page's header that Tab reaches, left to right as they were built.
std::vector<QWidget*> header_controls(QWidget* page)
{
    std::vector<QWidget*> out;
    QWidget* header = page != nullptr
                          ? page->findChild<QWidget*>(QStringLiteral("header"), Qt::FindDirectChildrenOnly)
                          : nullptr;
    if (header == nullptr) {
        return out;
    }
    for (QWidget* w : header->findChildren<QWidget*>()) {
        // A drop-down list lives in a window of its own; it is no stop for Tab.
        if (w->window() == header->window() && (w->focusPolicy() & Qt::TabFocus) != 0) {
            out.push_back(w);
        }
    }
    return out;
}

}  // namespace

void App::_install_shortcuts()
{
    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setObjectName(QStringLiteral("shortcut_find"));
    connect(find, &QShortcut::activated, this, [this] { focus_search(); });
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setObjectName(QStringLiteral("shortcut_help"));
    connect(help, &QShortcut::activated, this, [this] { new ShortcutsDialog(this); });
    auto* add = new QShortcut(QKeySequence::New, this);
    add->setObjectName(QStringLiteral("shortcut_new"));
    connect(add, &QShortcut::activated, this, [this] { add_item(); });

    // An entry that has the focus takes these keys for its own text first.
    const std::pair<QKeySequence, bool> history_keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Z), false},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), true},
        {QKeySequence(Qt::CTRL | Qt::Key_Y), true}};
    for (const auto& [keys, redo] : history_keys) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setObjectName(redo ? QStringLiteral("shortcut_redo") : QStringLiteral("shortcut_undo"));
        connect(shortcut, &QShortcut::activated, this, [this, redo = redo] { redo ? this->redo() : undo(); });
    }
}

void App::undo()
{
    run_reporting(this, [this] { _session->library().undo(); });
}

void App::redo()
{
    run_reporting(this, [this] { _session->library().redo(); });
}

void App::focus_search()
{
    if (QLineEdit* entry = search_entry_of(active_page)) {
        entry->setFocus(Qt::ShortcutFocusReason);
        entry->selectAll();
    }
}

void App::add_item()
{
    if (active_page == nullptr) {
        return;
    }
    if (active_page == notes_page) {
        add_note_on(notes_page.data());
    } else if (active_page == links_page) {
        links_page->open_add_dialog();
    }
}

void App::_update_tab_order()
{
    // Reading order: the sidebar's buttons, the toggle on its edge, the links page's header; the
    // view follows the header as it was built.
    std::vector<QWidget*> chain;
    for (QWidget* w : {static_cast<QWidget*>(btn_links), static_cast<QWidget*>(btn_categories),
                       static_cast<QWidget*>(btn_notes), static_cast<QWidget*>(btn_settings)}) {
        if (w != nullptr) {
            chain.push_back(w);
        }
    }
    if (sidebar_toggle_btn != nullptr) {
        chain.push_back(sidebar_toggle_btn);
    }
    for (QWidget* w : header_controls(links_page)) {
        chain.push_back(w);
    }
    for (std::size_t i = 1; i < chain.size(); ++i) {
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    }
}

void App::_focus_start()
{
    // Typing at once searches; the first key must not land on a sidebar button.
    if (QLineEdit* entry = search_entry_of(links_page)) {
        entry->setFocus(Qt::OtherFocusReason);
    }
}

}  // namespace pellio
