#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <utility>

class QGridLayout;
class QLabel;

namespace pellio {

class LinksPage;
class NotesPage;
class NeonButton;
class RoundedFrame;
class Session;
class StyledButton;
class UndoBar;

// The main window: sidebar column, page area, and the toggle on the border between them. It owns
// the session (data, pictures, settings) and hands it to the pages and dialogs it opens.
class App : public QWidget {
    Q_OBJECT
public:
    App();
    ~App() override;

    // Page switching and shutdown.
    void show_page(const QString& which);
    void on_close();
    void open_settings();
    void open_categories();

    // Keyboard: Ctrl+F puts the focus in the shown page's search entry, Ctrl+N adds a link (on
    // the notes page, a note).
    void focus_search();
    void add_item();
    // Ctrl+Z takes the last change back; Ctrl+Shift+Z and Ctrl+Y make it again.
    void undo();
    void redo();

    // Live language and theme, through the session; the window follows its signals.
    void set_language(const QString& lang_code);
    void set_theme(const QString& theme_name);
    // "dark" or "light".
    const QString& current_theme() const { return theme_name; }

    // Collapses or expands the sidebar.
    void toggle_sidebar();

    // What the window works on.
    Session* session() const { return _session.get(); }

    // Width of the sidebar column when expanded and when collapsed.
    static constexpr int SIDEBAR_WIDTH = 290;
    static constexpr int SIDEBAR_COLLAPSED_WIDTH = 72;
    // How long after the start the day's backup is made.
    static constexpr int DAILY_BACKUP_DELAY_MS = 2000;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend struct AppTestAccess;

    void _follow_session();
    void _relabel();
    void _start_theme_switch(const QString& theme_name);
    void _apply_theme(const QString& theme_name);
    void _theme_step_rebuild_sidebar();
    void _theme_step_recreate_pages();
    void _theme_step_show_page();

    void _build_sidebar();
    QWidget* _build_sidebar_top(bool collapsed, int padx);
    QWidget* _build_sidebar_nav(bool collapsed, int padx);
    QWidget* _build_sidebar_footer(int padx);
    void _style_sidebar_toggle_btn();
    void _position_sidebar_toggle();
    void _ensure_sidebar_icons(int size = 22);

    QString theme_name = QStringLiteral("dark");
    bool _theme_switching = false;
    // The window icon goes on after the first frame.
    bool _icon_applied = false;
    QString _pending_page_after_theme;
    std::optional<std::pair<QString, int>> _sidebar_icon_key;
    std::optional<QPixmap> _icon_link, _icon_categories, _icon_note, _icon_settings;
    std::unique_ptr<Session> _session;

    RoundedFrame* sidebar = nullptr;
    bool sidebar_collapsed = false;
    StyledButton* sidebar_toggle_btn = nullptr;
    QWidget* main = nullptr;
    QPointer<LinksPage> links_page;
    QPointer<NotesPage> notes_page;
    QWidget* active_page = nullptr;
    QPointer<UndoBar> _undo_bar;

    // Built by _build_sidebar.
    std::optional<QPixmap> logo_img;
    QPointer<QLabel> sidebar_title;
    QPointer<NeonButton> btn_links, btn_categories, btn_notes, btn_settings;
    QPointer<QLabel> maker_label, version_label;

    // Times the four sidebar icons were drawn.
    int sidebar_icon_draws = 0;

    void _install_shortcuts();
    // Tab goes through the sidebar, its toggle, the links page's header, then the view.
    void _update_tab_order();
    void _focus_start();
    void _apply_column_state();
    // Highlights the navigation button of the shown page.
    void _mark_nav_buttons();
    void _create_pages();
    QGridLayout* _grid = nullptr;
    QGridLayout* _main_grid = nullptr;
    QGridLayout* _sidebar_grid = nullptr;
};

// One of the four sidebar icons ("link", "categories", "note", anything else: settings), drawn at
// size x size in `colour` on a transparent picture.
QImage draw_sidebar_icon(const QString& kind, int size, const QColor& colour, qreal scale = 1.0);

}  // namespace pellio
