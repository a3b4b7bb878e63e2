#pragma once

#include "pellio/core/links/link_list_model.h"
#include "pellio/ui/links/link_views.h"

#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;
class QTimer;

namespace pellio {

// The content of the links page's scroll area: the Desktop grid or the List of the rows in the
// model. It is as tall as all the rows shown so far, but holds widgets only for the cells or rows
// in sight; scrolling binds them to other links. Places are computed from the index (and, on the
// Desktop, the heights of the lines above), so a chunk of new rows never moves what is shown.
class LinkCanvas : public QWidget {
    Q_OBJECT
public:
    enum class Mode : unsigned char { none, desktop, list };
    using Thumbnails = std::function<std::optional<QPixmap>(const std::optional<QString>& image_path)>;

    static constexpr int COLUMNS = 6;
    static constexpr int CELL_PAD = 10;
    static constexpr int ROW_PAD = 6;

    LinkCanvas(QWidget* parent, QScrollArea* scroll, LinkListModel* model, Thumbnails thumbnails);

    // A new render: forgets the places of the old one and shows the model's rows in this mode.
    void start(Mode mode, std::shared_ptr<const LinkViewStyle> style);
    // The empty-state message, 30 pixels from the top, centred across the width.
    QLabel* show_message(const QString& text, const QColor& colour);
    QLabel* message() const { return _message; }

    Mode mode() const { return _mode; }
    // Rows placed so far.
    int count() const { return _placed; }
    // Where the cell or row of this index is painted, in the canvas.
    QRect item_rect(int index) const;
    // The widget showing this index, when it is in sight.
    LinkCell* cell(int index) const;
    LinkListRow* row(int index) const;
    // Scrolls the index into sight.
    void ensure_visible(int index);
    // Gives the keyboard focus to the index, scrolling it into sight.
    void focus_index(int index);
    // Widgets made so far (in sight or kept for reuse).
    int widget_count() const { return static_cast<int>(_cell_pool.size() + _row_pool.size()); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void _rows_inserted(int first, int last);
    void _place(int first, int last);
    void _update_visible();
    // Decodes the pictures of the page beyond the visible one, in the direction of the last
    // scroll, while the window is idle: the next page step finds them in the store's cache.
    void _prefetch_thumbnails();
    QRect _visible_rect() const;
    std::pair<int, int> _range(const QRect& visible) const;
    int _row_pitch() const;
    double _column_width() const;
    void _grow_to(int height);
    void _unbind_all();
    LinkCell* _take_cell();
    LinkListRow* _take_row();
    QWidget* _bound(int index) const;
    int _focused_index() const;
    QWidget* _outside_in_chain(bool next);

    QScrollArea* _scroll;
    LinkListModel* _model;
    Thumbnails _thumbnails;
    std::shared_ptr<const LinkViewStyle> _style;
    Mode _mode = Mode::none;
    int _placed = 0;
    QLabel* _message = nullptr;
    // Desktop: the top and height of each line of six.
    std::vector<int> _line_top;
    std::vector<int> _line_height;
    // Desktop: the size of each cell, measured once when it is placed (its caption is laid out).
    std::vector<QSize> _cell_size;
    std::vector<LinkCell*> _cell_pool;
    std::vector<LinkListRow*> _row_pool;
    std::vector<LinkCell*> _free_cells;
    std::vector<LinkListRow*> _free_rows;
    std::map<int, LinkCell*> _cells;
    std::map<int, LinkListRow*> _rows;
    int _laid_out_width = -1;
    QTimer* _prefetch = nullptr;
    int _last_first = 0;
    bool _scrolling_down = true;
};

}  // namespace pellio
