#pragma once

#include "pellio/core/foundation/background.h"
#include "pellio/core/library/library.h"
#include "pellio/core/links/link_list_model.h"
#include "pellio/core/links/link_modes.h"
#include "pellio/core/links/link_query.h"
#include "pellio/core/links/link_search_cache.h"
#include "pellio/ui/links/link_canvas.h"
#include "pellio/ui/links/link_views.h"
#include "pellio/ui/style/chunked_render.h"

#include <QFrame>
#include <QPixmap>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace pellio {

class AssetManager;
class LinkCare;
class NeonButton;
class Session;
class RoundedFrame;
class SegmentedButton;

// The link library page: a header with the search, view, sort and category controls, and a
// rounded panel whose scroll area shows the links as a Desktop grid or a List. It follows the
// library's changes: whatever changes links or categories shows at once.
class LinksPage : public QFrame, public LinkActions {
    Q_OBJECT
public:
    using Rows = std::shared_ptr<const std::vector<LinkRow>>;

    LinksPage(QWidget* parent, Session* session);
    ~LinksPage() override;

    void render();
    void apply_language();
    void refresh_category_filter();
    void _schedule_render(int delay_ms = 120);
    void open_add_dialog();
    void open_categories();

    // Each makes rows [start, start + chunk) showable in the view and schedules the next chunk,
    // unless a newer render has taken the token.
    void _render_list_async(Rows rows, const QString& token, int start = 0, int chunk = 10);
    void _render_desktop_async(Rows rows, const QString& token, int start = 0, int chunk = 8);
    void _ensure_action_icons(int size = 18);

    // Link actions.
    QMenu* _build_link_menu(qint64 link_id);
    void _show_link_menu(const QPoint& global_pos, qint64 link_id) override;
    void _open_link(qint64 link_id) override;
    void _edit_link(qint64 link_id) override;
    void _delete_link(qint64 link_id) override;
    void _open_cell_url(const QString& url) override;

    // The values the header's controls are bound to.
    ViewMode view_mode() const;
    SortMode sort_mode() const;
    CategoryFilter category_filter() const;
    QString search_var() const;
    QString sort_var() const;
    QString cat_filter_var() const;
    // The query those values make.
    LinkQuery query() const;

    // The rows of the latest render and the view that shows them.
    LinkCanvas* canvas() const { return _canvas; }
    const LinkListModel* model() const { return _model; }
    // The latest render's token; none before the first render.
    const std::optional<QString>& _render_token() const { return _tokens.current(); }
    // The page's view of the session's link checks and icon fetches.
    LinkCare* link_care() const { return _care; }
    // Renders started, for tests that count them.
    int render_count() const { return _render_count; }

signals:
    // Every chunk of a render: rows [start, end) became showable.
    void chunk_drawn(const QString& token, int start, int end);
    // A render read all its rows and made every one showable, or showed the empty state.
    void render_finished(const QString& token);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A bookmark file dropped on the page is imported; a link from the browser opens the add dialog.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend struct LinksPageTestAccess;

    struct RenderRead;

    Session* _session;
    LinkCare* _care = nullptr;
    Library* db;
    AssetManager* assets;
    std::optional<std::pair<QString, int>> _action_icon_key;
    std::optional<QPixmap> _icon_open, _icon_edit, _icon_delete;

    QLabel* header_label = nullptr;
    NeonButton* btn_add_link = nullptr;
    QLineEdit* search_entry = nullptr;
    SegmentedButton* toggle = nullptr;
    QComboBox* sort_opt = nullptr;
    QComboBox* cat_filter_opt = nullptr;
    RoundedFrame* container = nullptr;
    QScrollArea* scroll = nullptr;
    int _render_count = 0;

    void _build_header(QVBoxLayout* page_layout);
    void _follow_library();
    void _render_chunk(ViewMode mode, Rows rows, const QString& token, int start, int chunk);
    // One step of a render that reads its rows as it goes: reads more rows, shows the next chunk
    // when its rows are there, and schedules the next step while anything is left.
    void _render_step(const QString& token, quint64 serial, bool first);
    // Starts the read of the render holding `token`, from the copy in memory when it is current.
    void _start_read(const QString& token);
    quint64 _read_serial = 0;
    void _show_chunk(RenderRead& read);
    void _show_empty(const RenderRead& read);
    // Shows these rows (none: nothing) and lets go of the previous ones off the window's thread.
    void _reset_model(Rows rows);
    std::shared_ptr<const LinkViewStyle> _style_for(const QString& token);

    QTimer* _search_after_id = nullptr;
    RenderToken _tokens;
    std::unique_ptr<RenderRead> _read;
    // The session's copy of the library got what a render still reading the slow way lacks.
    void _index_updated();
    bool _wait_for_index(const RenderRead& render) const;
    LinkSearchCache _search_cache;
    LinkListModel* _model = nullptr;
    LinkCanvas* _canvas = nullptr;
    std::shared_ptr<LinkViewStyle> _view_style;
    QString _view_style_token;
    // Last: frees the rows of earlier renders, and waits for that when the page goes.
    Background _jobs;
};

}  // namespace pellio
