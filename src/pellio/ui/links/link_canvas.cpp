/*
 * Shows a long run of links with few widgets, by binding pooled cells or rows to the indexes in
 * sight. Rows added to the model reach _rows_inserted, which has _place work out their positions
 * and calls _update_visible if they start above the bottom of the view. Scrolling and resizing
 * lead to _update_visible too; it frees the widgets that went out of sight and binds them to new
 * indexes. Keyboard moves are worked out on indexes, and the target is scrolled into sight first
 * so that there is a widget to focus. Nothing is placed until start has set a mode and a style.
 */
#include "pellio/ui/links/link_canvas.h"

#include "pellio/core/foundation/ignore_failure.h"
#include "pellio/ui/style/metrics.h"
#include "pellio/ui/style/text_style.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

namespace pellio {

// The scroll area may be null, in which case the whole canvas counts as visible; the model may
// not.
LinkCanvas::LinkCanvas(QWidget* parent, QScrollArea* scroll, LinkListModel* model, Thumbnails thumbnails)
    : QWidget(parent), _scroll(scroll), _model(model), _thumbnails(std::move(thumbnails))
{
    setObjectName(QStringLiteral("canvas"));
    // Growing taller only exposes space below the shown rows: nothing already shown is repainted.
    setAttribute(Qt::WA_StaticContents);
    // Only insertions are followed. Places are not worked out again for rows that change or go
    // away until start is called.
    connect(_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { _rows_inserted(first, last); });
    _prefetch = new QTimer(this);
    _prefetch->setSingleShot(true);
    // An interval of 0 fires once the waiting events are handled, and starting a running timer
    // restarts it, so several updates in a row lead to one prefetch.
    _prefetch->setInterval(0);
    connect(_prefetch, &QTimer::timeout, this, [this] { _prefetch_thumbnails(); });
    if (_scroll != nullptr) {
        // A viewport can change height while the canvas keeps its size, which resizeEvent would
        // not notice.
        _scroll->viewport()->installEventFilter(this);
        connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { _update_visible(); });
    }
}

// Widgets are released before the places are cleared, and the places before the scroll bar moves:
// setValue(0) may call _update_visible, which finds _placed at 0 and binds nothing.
void LinkCanvas::start(Mode mode, std::shared_ptr<const LinkViewStyle> style)
{
    _unbind_all();
    if (_message != nullptr) {
        _message->hide();
    }
    _mode = mode;
    _style = std::move(style);
    _placed = 0;
    _line_top.clear();
    _line_height.clear();
    _cell_size.clear();
    setMinimumHeight(0);
    if (_scroll != nullptr) {
        _scroll->verticalScrollBar()->setValue(0);
    }
    // Rows already in the model will send no signal, so they are handed over as one insertion
    // starting at 0.
    if (_mode != Mode::none && _model->rowCount() > 0) {
        _rows_inserted(0, _model->rowCount() - 1);
    }
}

QLabel* LinkCanvas::show_message(const QString& text, const QColor& colour)
{
    // The style is passed by value, so start stores the same one again and it survives the
    // message.
    start(Mode::none, _style);
    if (_message == nullptr) {
        _message = new QLabel(this);
        _message->setObjectName(QStringLiteral("empty_label"));
        _message->setAlignment(Qt::AlignCenter);
        _message->setWordWrap(true);
        _message->setFont(ui_font(BODY_FONT_PX));
    }
    _message->setText(text);
    set_text_color(_message, colour);
    // The canvas may still have no width, hence at least 1. The size hint is a lower limit for the
    // height of the wrapped text.
    const int h = _message->heightForWidth(qMax(1, width()));
    _message->setGeometry(0, 30, width(), qMax(h, _message->sizeHint().height()));
    _message->show();
    _grow_to(30 + _message->height() + 30);
    return _message;
}

// Distance from the top of one list row to the next, with padding above and below: a row height of
// 40 gives 52.
int LinkCanvas::_row_pitch() const
{
    return _style->list_row_height + 2 * ROW_PAD;
}

// Kept as a fraction so that rounding does not add up across the columns: a width of 1000 gives
// 166.67, not 166.
double LinkCanvas::_column_width() const
{
    return width() / static_cast<double>(COLUMNS);
}

// The canvas only grows between two calls of start, which sets the minimum height back to 0.
void LinkCanvas::_grow_to(int h)
{
    if (h > minimumHeight()) {
        setMinimumHeight(h);
    }
}

// An index that is not placed gives an empty rectangle, which ensure_visible relies on.
QRect LinkCanvas::item_rect(int index) const
{
    if (index < 0 || index >= _placed) {
        return {};
    }
    if (_mode == Mode::list) {
        return {ROW_PAD, index * _row_pitch() + ROW_PAD, qMax(0, width() - 2 * ROW_PAD),
                _style->list_row_height};
    }
    const QSize size = _cell_size[static_cast<std::size_t>(index)];
    const double cw = _column_width();
    const double left = (index % COLUMNS) * cw;
    const auto line = static_cast<std::size_t>(index / COLUMNS);
    return {static_cast<int>(left + (cw - size.width()) / 2.0), _line_top[line] + CELL_PAD, size.width(),
            size.height()};
}

// Rows must come in order and without holes, since each line starts where the one before it ends.
// List rows share one height, so there only the canvas has to grow.
void LinkCanvas::_place(int first, int last)
{
    if (_mode == Mode::list) {
        _grow_to((last + 1) * _row_pitch());
        return;
    }
    for (int i = first; i <= last; ++i) {
        const auto line = static_cast<std::size_t>(i / COLUMNS);
        // A new line is opened only when its first cell arrives, and by then the line above is
        // full and its height final. A later chunk can still raise the last line, but there is
        // nothing below it to move.
        while (_line_top.size() <= line) {
            _line_top.push_back(_line_top.empty() ? 0 : _line_top.back() + _line_height.back());
            _line_height.push_back(0);
        }
        const QSize size = LinkCell::size_for(_model->row(i).title, *_style);
        _cell_size.resize(static_cast<std::size_t>(i) + 1);
        _cell_size.back() = size;
        _line_height[line] = qMax(_line_height[line], size.height() + 2 * CELL_PAD);
    }
    _grow_to(_line_top.back() + _line_height.back());
}

void LinkCanvas::_rows_inserted(int first, int last)
{
    // Only rows that continue right where the placed ones end are taken, because places are
    // derived from the index.
    if (_mode == Mode::none || first != _placed) {
        return;
    }
    _place(first, last);
    // Set before the update below, since _range and item_rect ignore every index from _placed on.
    _placed = last + 1;
    // Rows below the visible part only make the canvas taller.
    const int top =
        _mode == Mode::list ? first * _row_pitch() : _line_top[static_cast<std::size_t>(first / COLUMNS)];
    if (top <= _visible_rect().bottom()) {
        _update_visible();
    }
}

// The visible part in canvas coordinates: scrolled down by 300, its top is 300.
QRect LinkCanvas::_visible_rect() const
{
    if (_scroll == nullptr || !_scroll->viewport()->isAncestorOf(this)) {
        return rect();
    }
    const QWidget* vp = _scroll->viewport();
    return QRect(mapFrom(vp, QPoint(0, 0)), vp->size());
}

// Returns a half-open range, first included and end not, in whole lines on the Desktop and cut off
// at _placed.
std::pair<int, int> LinkCanvas::_range(const QRect& visible) const
{
    if (_placed == 0 || visible.isEmpty()) {
        return {0, 0};
    }
    if (_mode == Mode::list) {
        const int pitch = _row_pitch();
        // With a pitch of 52, a view from 100 to 399 gives first 1 and end 399 / 52 + 1 = 8, so
        // rows cut by either edge are included.
        const int first = qMax(0, visible.top() / pitch);
        return {qMin(first, _placed), qMin(_placed, visible.bottom() / pitch + 1)};
    }
    const auto first_line =
        std::upper_bound(_line_top.begin(), _line_top.end(), visible.top()) - _line_top.begin() - 1;
    const auto end_line =
        std::lower_bound(_line_top.begin(), _line_top.end(), visible.bottom() + 1) - _line_top.begin();
    const int first = static_cast<int>(qMax<qsizetype>(0, first_line)) * COLUMNS;
    return {qMin(first, _placed), qMin(_placed, static_cast<int>(end_line) * COLUMNS)};
}

// Reuses a free cell before making one. The pool keeps every cell ever made, while the free list
// holds those not bound; a reused cell gets the current style when it is bound.
LinkCell* LinkCanvas::_take_cell()
{
    if (!_free_cells.empty()) {
        LinkCell* c = _free_cells.back();
        _free_cells.pop_back();
        return c;
    }
    auto* c = new LinkCell(this, _style);
    connect(c, &LinkCell::focused, this, [this](int index) { ensure_visible(index); });
    _cell_pool.push_back(c);
    return c;
}

LinkListRow* LinkCanvas::_take_row()
{
    if (!_free_rows.empty()) {
        LinkListRow* r = _free_rows.back();
        _free_rows.pop_back();
        return r;
    }
    auto* r = new LinkListRow(this, _style);
    connect(r, &LinkListRow::focused, this, [this](int index) { ensure_visible(index); });
    _row_pool.push_back(r);
    return r;
}

void LinkCanvas::_unbind_all()
{
    for (auto& [index, c] : _cells) {
        c->unbind();
        c->hide();
        _free_cells.push_back(c);
    }
    _cells.clear();
    for (auto& [index, r] : _rows) {
        r->unbind();
        r->hide();
        _free_rows.push_back(r);
    }
    _rows.clear();
}

int LinkCanvas::_focused_index() const
{
    // The focus may sit on a widget inside a cell, so the walk goes up to the direct child of the
    // canvas. The result is -1 when the focus is elsewhere.
    for (QWidget* w = QApplication::focusWidget(); w != nullptr && w != this; w = w->parentWidget()) {
        if (w->parentWidget() == this) {
            if (auto* c = qobject_cast<LinkCell*>(w)) {
                return c->index();
            }
            if (auto* r = qobject_cast<LinkListRow*>(w)) {
                return r->index();
            }
        }
    }
    return -1;
}

void LinkCanvas::_update_visible()
{
    if (_mode == Mode::none || !_style) {
        return;
    }
    const auto [first, end] = _range(_visible_rect());
    // The focused cell stays bound out of sight, so the keyboard does not jump to another link.
    const int keep = _focused_index();
    // The range is copied by name because C++17 does not let a lambda capture structured bindings.
    // A keep of -1 matches no index.
    const auto out = [first = first, end = end, keep](int i) { return (i < first || i >= end) && i != keep; };
    // Releasing comes before binding, so the cells that leave at one edge serve the links that
    // enter at the other in the same pass.
    for (auto it = _cells.begin(); it != _cells.end();) {
        if (out(it->first) || _mode != Mode::desktop) {
            it->second->unbind();
            it->second->hide();
            _free_cells.push_back(it->second);
            it = _cells.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = _rows.begin(); it != _rows.end();) {
        if (out(it->first) || _mode != Mode::list) {
            it->second->unbind();
            it->second->hide();
            _free_rows.push_back(it->second);
            it = _rows.erase(it);
        } else {
            ++it;
        }
    }
    bool bound = false;
    for (int i = first; i < end; ++i) {
        const LinkRow& link = _model->row(i);
        if (_mode == Mode::desktop) {
            // A cell already bound to this index is left alone, which saves fetching its picture
            // again.
            if (_cells.count(i) != 0) {
                continue;
            }
            LinkCell* c = _take_cell();
            std::optional<QPixmap> thumb;
            // A picture that cannot be loaded leaves its cell without one instead of ending the
            // loop for the cells after it.
            try {
                thumb = _thumbnails ? _thumbnails(link.image_path) : std::nullopt;
            } catch (const std::exception&) {
                thumb.reset();
            }
            // Content and place are set before the cell is shown, so a reused one does not appear
            // with its former link.
            c->bind(i, _style, link, std::move(thumb));
            c->setGeometry(item_rect(i));
            c->show();
            _cells.emplace(i, c);
            bound = true;
        } else {
            if (_rows.count(i) != 0) {
                continue;
            }
            LinkListRow* r = _take_row();
            r->bind(i, _style, link);
            r->setGeometry(item_rect(i));
            r->show();
            _rows.emplace(i, r);
        }
        if (bound && _thumbnails) {
            _scrolling_down = first >= _last_first;
            _last_first = first;
            _prefetch->start();
        }
    }
}

void LinkCanvas::_prefetch_thumbnails()
{
    // The timer may fire after start has changed the mode, so the mode and the range are read
    // again here.
    if (_mode != Mode::desktop || !_thumbnails) {
        return;
    }
    const auto [first, end] = _range(_visible_rect());
    // With 12 to 23 in sight a page is 12: going down covers 24 to 35, going up 0 to 11. Both ends
    // are kept within the placed rows.
    const int page = end - first;
    const int from = _scrolling_down ? end : qMax(0, first - page);
    const int to = _scrolling_down ? qMin(_placed, end + page) : first;
    for (int i = from; i < to; ++i) {
        const LinkRow& link = _model->row(i);
        if (link.image_path) {
            // Decoding ahead is a nicety: a picture that fails now fails again, visibly, when shown.
            ignore_failure([&] { _thumbnails(link.image_path); });  // the store keeps it
        }
    }
}

LinkCell* LinkCanvas::cell(int index) const
{
    const auto it = _cells.find(index);
    return it == _cells.end() ? nullptr : it->second;
}

LinkListRow* LinkCanvas::row(int index) const
{
    const auto it = _rows.find(index);
    return it == _rows.end() ? nullptr : it->second;
}

QWidget* LinkCanvas::_bound(int index) const
{
    if (LinkCell* c = cell(index)) {
        return c;
    }
    return row(index);
}

void LinkCanvas::ensure_visible(int index)
{
    const QRect r = item_rect(index);
    if (r.isEmpty() || _scroll == nullptr || _scroll->widget() == nullptr) {
        return;
    }
    const QPoint centre = mapTo(_scroll->widget(), r.center());
    // The margin around the centre is half the height plus the padding, so the whole item comes
    // into view: 60 each way for a height of 100.
    _scroll->ensureVisible(centre.x(), centre.y(), 0, r.height() / 2 + CELL_PAD);
}

// An index out of range is ignored, so callers may pass the result of a step unchecked. Focus
// moves last: the old cell stays bound during the scroll, and the explicit update binds the target
// even if the scroll bar did not move.
void LinkCanvas::focus_index(int index)
{
    if (index < 0 || index >= _placed) {
        return;
    }
    ensure_visible(index);
    _update_visible();
    if (QWidget* w = _bound(index)) {
        w->setFocus(Qt::OtherFocusReason);
    }
}

// Children of the canvas are skipped, because pooled widgets sit in the chain in an order
// unrelated to their links. The walk ends when it is back at the canvas, and the counter limits it
// in any case.
QWidget* LinkCanvas::_outside_in_chain(bool next)
{
    // The first widget past the canvas in the focus chain that takes Tab.
    QWidget* w = this;
    for (int guard = 0; guard < 100000; ++guard) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (w == nullptr || w == this) {
            return nullptr;
        }
        if (!isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) != 0) {
            return w;
        }
    }
    return nullptr;
}

// Qt passes Tab up from a focused child to its parents, so the canvas can step to the next index,
// even one that has no widget yet. Past the first or last link the focus leaves the canvas.
bool LinkCanvas::focusNextPrevChild(bool next)
{
    const int i = _focused_index();
    if (i < 0) {
        return QWidget::focusNextPrevChild(next);
    }
    const int j = next ? i + 1 : i - 1;
    if (j >= 0 && j < _placed) {
        focus_index(j);
        return true;
    }
    if (QWidget* w = _outside_in_chain(next)) {
        w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

void LinkCanvas::keyPressEvent(QKeyEvent* event)
{
    const int i = _focused_index();
    if (i < 0 || _mode == Mode::none) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int step = _mode == Mode::desktop ? COLUMNS : 1;
    const auto [first, end] = _range(_visible_rect());
    // A page is the lines in sight less one, so that one line stays as a guide, but at least one
    // step. With 12 to 29 in sight on the Desktop it is 18 - 6 = 12.
    const int page = qMax(step, (end - first) / step * step - step);
    int j = -1;
    switch (event->key()) {
        case Qt::Key_Down:
            j = i + step;
            break;
        case Qt::Key_Up:
            j = i - step;
            break;
        case Qt::Key_Right:
            // Moving sideways runs on across lines, from index 5 to 6. In the list it gives -1,
            // which focus_index ignores.
            j = _mode == Mode::desktop ? i + 1 : -1;
            break;
        case Qt::Key_Left:
            j = _mode == Mode::desktop ? i - 1 : -1;
            break;
        case Qt::Key_PageDown:
            j = qMin(_placed - 1, i + page);
            break;
        case Qt::Key_PageUp:
            j = qMax(0, i - page);
            break;
        case Qt::Key_Home:
            j = 0;
            break;
        case Qt::Key_End:
            j = _placed - 1;
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    // Accepted even when nothing moves, so that the scroll area does not act on the same key.
    event->accept();
    focus_index(j);
}

void LinkCanvas::resizeEvent(QResizeEvent*)
{
    // The stored width starts at -1, so the first resize always lays things out.
    if (width() != _laid_out_width) {
        _laid_out_width = width();
        // Only a change of width moves anything: cells keep their lines, rows their places.
        for (auto& [index, c] : _cells) {
            c->setGeometry(item_rect(index));
        }
        for (auto& [index, r] : _rows) {
            r->setGeometry(item_rect(index));
        }
        if (_message != nullptr) {
            const int h = _message->heightForWidth(qMax(1, width()));
            _message->setGeometry(0, 30, width(), qMax(h, _message->sizeHint().height()));
        }
    }
    // Needed after a change of height as well, since more rows may now be in sight.
    _update_visible();
}

// Only watches the event: it is passed on, so the viewport still handles its own resize.
bool LinkCanvas::eventFilter(QObject* watched, QEvent* event)
{
    if (_scroll != nullptr && watched == _scroll->viewport() && event->type() == QEvent::Resize) {
        _update_visible();
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace pellio
