/*
 * Builds the main window around one session and swaps its pages, palette and language while it
 * runs. Language and palette requests go to the session, which saves them and answers with
 * signals; the handlers connected here do the visible work. A new palette is applied in four
 * chained timer steps: recolour, rebuild the sidebar, recreate the pages, show the remembered
 * page. Between the first and the last of them active_page is null, since the page it named is
 * deleted on the way. On closing, the session shuts its services down before the window goes.
 */
#include "pellio/ui/shell/app.h"

#include "pellio/core/foundation/error_report.h"
#include "pellio/core/foundation/i18n.h"
#include "pellio/core/foundation/ignore_failure.h"
#include "pellio/core/foundation/paths.h"
#include "pellio/core/foundation/seam.h"
#include "pellio/ui/dialogs/settings_dialog.h"
#include "pellio/ui/dialogs/undo_bar.h"
#include "pellio/ui/images/app_icons.h"
#include "pellio/ui/links/links_page.h"
#include "pellio/ui/notes/notes_page.h"
#include "pellio/ui/session/session.h"
#include "pellio/ui/shell/default_seam.h"
#include "pellio/ui/style/rounded_frame.h"
#include "pellio/ui/style/styled_button.h"
#include "pellio/ui/style/theme.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QTimer>

namespace pellio {

App::App()
{
    setObjectName(QStringLiteral("app"));
    ensure_default_seam();

    // Opens the library and applies the saved language and palette.
    _session = std::make_unique<Session>(app_data_dir());
    // The session's constructor has loaded the saved palette into THEME, so it must exist before
    // the first colour is read below.
    theme_name = _session->current_theme();

    setWindowTitle(t(QStringLiteral("app_title")));
    setAutoFillBackground(true);
    {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, THEME.color(ColorRole::bg));
        setPalette(pal);
    }
    setMinimumSize(1100, 700);

    _grid = new QGridLayout(this);
    _grid->setContentsMargins(0, 0, 0, 0);
    _grid->setSpacing(0);
    // Column 1 and row 0 take all spare room, so widening the window widens the page and not the
    // sidebar.
    _grid->setColumnStretch(1, 1);
    _grid->setRowStretch(0, 1);

    sidebar = new RoundedFrame(this, THEME.color(ColorRole::panel), 0);
    sidebar->setObjectName(QStringLiteral("sidebar"));
    sidebar->setFixedWidth(SIDEBAR_WIDTH);
    _grid->addWidget(sidebar, 0, 0, Qt::AlignLeft);
    _sidebar_grid = new QGridLayout(sidebar);
    _sidebar_grid->setContentsMargins(0, 0, 0, 0);
    _sidebar_grid->setSpacing(0);
    sidebar_collapsed = false;

    // A child of the window but in no layout: it floats over the border between the columns, so
    // its place is set by hand here and again on resizing.
    sidebar_toggle_btn = new StyledButton(this, QStringLiteral("<"), ButtonOptions{});
    sidebar_toggle_btn->setObjectName(QStringLiteral("sidebar_toggle_btn"));
    sidebar_toggle_btn->setFixedSize(14, 58);
    sidebar_toggle_btn->setCursor(Qt::PointingHandCursor);
    sidebar_toggle_btn->setAccessibleName(t(QStringLiteral("a11y_toggle_sidebar")));
    sidebar_toggle_btn->setToolTip(t(QStringLiteral("a11y_toggle_sidebar")));
    _style_sidebar_toggle_btn();
    // Centred vertically: in a window 700 high the top edge is at (700 - 58) / 2 = 321.
    sidebar_toggle_btn->move(SIDEBAR_WIDTH, (height() - 58) / 2);
    sidebar_toggle_btn->raise();
    connect(sidebar_toggle_btn, &QAbstractButton::clicked, this, [this] { toggle_sidebar(); });

    main = new QWidget(this);
    main->setObjectName(QStringLiteral("main"));
    _grid->addWidget(main, 0, 1);
    _main_grid = new QGridLayout(main);
    _main_grid->setContentsMargins(0, 0, 0, 0);
    _main_grid->setSpacing(0);
    // Row 0 holds the shown page and takes the spare height; row 1 is left for the undo bar.
    _main_grid->setRowStretch(0, 1);
    _main_grid->setColumnStretch(0, 1);

    // The sidebar comes first: show_page highlights its buttons, and the Tab order runs from them
    // into the links page's header.
    _build_sidebar();
    _create_pages();
    active_page = nullptr;
    show_page(QStringLiteral("links"));

    _install_shortcuts();
    _update_tab_order();
    // Connected once the sidebar, the toggle and the pages exist, since the handlers work on all
    // of them.
    _follow_session();

    setWindowState(windowState() | Qt::WindowMaximized);
    show();
    // The page area was created after the toggle and so lies above it; without this second raise
    // it would cover the button.
    sidebar_toggle_btn->raise();
    _focus_start();
}

void App::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // The first frame does not need the icon (its file formats load their image plugins, and each
    // size is converted for the window system): it goes on once that frame is out.
    if (!_icon_applied) {
        // Set now and not in the timer's call, so another paint in between does not queue the icon
        // twice.
        _icon_applied = true;
        QTimer::singleShot(0, this, [this] { apply_window_icon(this); });
    }
}

// Defined here because destroying the session pointer needs the full Session type, which the
// header only declares.
App::~App() = default;

void App::_follow_session()
{
    // The signal's code is not needed: the session switches the language before it emits, so t()
    // already gives the new texts.
    connect(_session.get(), &Session::language_changed, this, [this] { _relabel(); });
    connect(_session.get(), &Session::theme_changed, this, &App::_start_theme_switch);
    connect(_session.get(), &Session::close_requested, this, [this] {
        // After the current event: the request may come from inside a dialog's handler.
        QTimer::singleShot(0, this, [this] { on_close(); });
    });
    connect(_session.get(), &Session::backup_problem, this,
            [this](const QString& text) { seam().show_warning(this, t(QStringLiteral("backups")), text); });
    // Once the first screen is up: the copy runs off the window's thread, but starting it costs.
    QTimer::singleShot(DAILY_BACKUP_DELAY_MS, this, [this] { _session->start_daily_backup(); });
}

// Runs at the start and again in each theme switch. Both pages stay hidden and outside the grid
// until show_page puts one of them there.
void App::_create_pages()
{
    links_page = new LinksPage(main, _session.get());
    links_page->hide();
    notes_page = new NotesPage(main, _session.get());
    notes_page->hide();
    // Built with the pages, so a new palette reaches it too.
    delete _undo_bar;
    _undo_bar = new UndoBar(main, _session.get());
    _main_grid->addWidget(_undo_bar, 1, 0);
    // The links page's header controls are new widgets here, so the chain that led to the old ones
    // has to be set again.
    _update_tab_order();
}

// Any name other than "notes" shows the links page. The page leaving the grid is only hidden and
// keeps its state.
void App::show_page(const QString& which)
{
    if (active_page != nullptr) {
        // Leaving the layout does not hide a widget, so both calls are needed.
        _main_grid->removeWidget(active_page);
        active_page->hide();
    }
    const bool notes = which == QLatin1StringView("notes");
    if (notes) {
        active_page = notes_page;
    } else {
        active_page = links_page;
    }
    _mark_nav_buttons();
    // The page pointer is null when creating the pages failed during a theme switch; the area then
    // stays empty.
    if (active_page == nullptr) {
        return;
    }
    _main_grid->addWidget(active_page, 0, 0);
    active_page->show();
    if (notes) {
        // The page is the timer's context as well: if a theme switch deletes it before the timer
        // fires, the call is dropped.
        QPointer<NotesPage> page = notes_page;
        // A board that cannot be read stays empty; the note actions report such failures.
        QTimer::singleShot(1, page, [page] { ignore_failure([&] { page->render(); }); });
    } else {
        QPointer<LinksPage> page = links_page;
        QTimer::singleShot(1, page, [page] { page->render(); });
    }
}

void App::_mark_nav_buttons()
{
    // Without both buttons or a shown page there is nothing to highlight.
    if (!btn_links || !btn_notes || active_page == nullptr) {
        return;
    }
    const bool notes = active_page == notes_page;
    ButtonOptions links_border;
    links_border.border_color = THEME.color(notes ? ColorRole::card_border : ColorRole::accent);
    btn_links->configure(links_border);
    ButtonOptions notes_border;
    notes_border.border_color = THEME.color(notes ? ColorRole::accent2 : ColorRole::card_border);
    btn_notes->configure(notes_border);
}

// The session ends its background work and closes the database while the window still exists.
// deleteLater leaves the running handler to finish first; since it deletes the window, the window
// must have been created with new.
void App::on_close()
{
    _session->close();
    hide();
    deleteLater();
}

void App::closeEvent(QCloseEvent* event)
{
    // Refusing the event keeps Qt from closing the window itself; on_close hides and deletes it
    // instead.
    event->ignore();
    on_close();
}

void App::open_settings()
{
    run_reporting(this, [this] { new SettingsDialog(this, _session.get()); });
}

void App::open_categories()
{
    // Categories show on the links page, so it opens the manager and follows its changes.
    if (links_page) {
        links_page->open_categories();
    }
}

void App::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    _position_sidebar_toggle();
}

// Only passes the code on; the window's texts change in _relabel when the session's signal comes
// back.
void App::set_language(const QString& lang_code)
{
    _session->set_language(lang_code);
}

void App::_relabel()
{
    setWindowTitle(t(QStringLiteral("app_title")));
    sidebar_toggle_btn->setAccessibleName(t(QStringLiteral("a11y_toggle_sidebar")));
    sidebar_toggle_btn->setToolTip(t(QStringLiteral("a11y_toggle_sidebar")));
    // Collapsed buttons show only their icon; a screen reader and the tooltip still name them.
    const std::pair<NeonButton*, const char*> buttons[] = {{btn_links, "link_library"},
                                                           {btn_categories, "manage_categories"},
                                                           {btn_notes, "sticky_notes"},
                                                           {btn_settings, "settings"}};
    // A button is null when the sidebar has not built it; the others still get their texts.
    for (const auto& [button, key] : buttons) {
        if (button == nullptr) {
            continue;
        }
        const QString text = t(QString::fromLatin1(key));
        button->setText(sidebar_collapsed ? QString() : text);
        button->setAccessibleName(text);
        button->setToolTip(text);
    }
}

// The session normalises and saves the name, and its signal then starts the switch.
void App::set_theme(const QString& name)
{
    _session->set_theme(name);
}

// The steps run from separate timers, so a second switch could delete widgets between the steps of
// the first; the flag lets one run at a time.
void App::_start_theme_switch(const QString& normalised)
{
    if (_theme_switching) {
        return;
    }
    // The coming steps hide and delete widgets of this window, so none of them may go on holding
    // the mouse.
    if (QWidget* grabber = QWidget::mouseGrabber(); grabber != nullptr && grabber->window() == this) {
        grabber->releaseMouse();
    }
    _theme_switching = true;
    // Delayed so that the handler which asked for the palette returns before its widgets are
    // touched.
    QTimer::singleShot(1, this, [this, normalised] { _apply_theme(normalised); });
}

void App::_apply_theme(const QString& name)
{
    try {
        theme_name = name;
        set_appearance_mode(name == QLatin1StringView("dark") ? QStringLiteral("Dark")
                                                              : QStringLiteral("Light"));
        // Must come before the recolouring below, which reads the new values from THEME.
        pellio::set_theme(name);
        _style_sidebar_toggle_btn();
        QPalette pal = palette();
        pal.setColor(QPalette::Window, THEME.color(ColorRole::bg));
        setPalette(pal);
        sidebar->set_fill(THEME.color(ColorRole::panel));
        // Remembered by name, because the page object itself is deleted two steps later.
        _pending_page_after_theme = (active_page != nullptr && active_page == notes_page)
                                        ? QStringLiteral("notes")
                                        : QStringLiteral("links");
        if (active_page != nullptr) {
            _main_grid->removeWidget(active_page);
            active_page->hide();
        }
        // A plain pointer, unlike the guarded page members: it would dangle once the pages are
        // deleted.
        active_page = nullptr;
        QTimer::singleShot(1, this, [this] { _theme_step_rebuild_sidebar(); });
    } catch (const std::exception& e) {
        report_error(this, e);
        // No further step is scheduled after a failure here, so the flag has to be cleared now or
        // no later switch could start.
        _theme_switching = false;
    }
}

void App::_theme_step_rebuild_sidebar()
{
    // The old sidebar stays in its old colours; the switch carries on with the pages.
    ignore_failure([this] { _build_sidebar(); });
    QTimer::singleShot(1, this, [this] { _theme_step_recreate_pages(); });
}

// The guarded pointers turn null on deletion. If creating the new pages fails, the last step is
// scheduled all the same, so the switch still ends.
void App::_theme_step_recreate_pages()
{
    if (links_page) {
        _main_grid->removeWidget(links_page);
        delete links_page;
    }
    if (notes_page) {
        _main_grid->removeWidget(notes_page);
        delete notes_page;
    }
    run_reporting(this, [this] { _create_pages(); });
    QTimer::singleShot(1, this, [this] { _theme_step_show_page(); });
}

void App::_theme_step_show_page()
{
    // Whatever could be shown is shown; the switch must end so that the next one can start.
    ignore_failure([this] {
        show_page(_pending_page_after_theme.isEmpty() ? QStringLiteral("links") : _pending_page_after_theme);
        // Announces the unchanged language once more, so that _relabel puts names and tooltips on
        // the rebuilt buttons.
        set_language(LANG.str());
    });
    _theme_switching = false;
}

}  // namespace pellio
