/*
 * Places a title and a series of controls on one row or, when the width is too small, on several.
 * Both heightForWidth and setGeometry go through _arrange, which first decides the rows and then
 * either adds up their heights or also moves the items, so measuring and placing break rows alike
 * at equal widths. To Qt the title, when set, is item 0 and the controls follow it; count, itemAt
 * and takeAt must agree on this numbering. Each change to the items calls invalidate, so that
 * cached sizes are asked for again.
 */
#include "pellio/ui/links/header_layout.h"

#include <QWidget>
#include <algorithm>

namespace pellio {

namespace {

// What an item asks for, within the bounds it was given (a fixed width wins over the hint).
QSize wanted(const QLayoutItem* item)
{
    // The maximum is applied last and so wins any conflict: a hint of 140 with a fixed width of
    // 100 gives 100.
    return item->sizeHint().expandedTo(item->minimumSize()).boundedTo(item->maximumSize());
}

}  // namespace

HeaderLayout::HeaderLayout(QWidget* parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
}

// Taking index 0 yields the title first and then each control, until nullptr ends the loop. Only
// the layout items are deleted; the widgets belong to their parent widget.
HeaderLayout::~HeaderLayout()
{
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void HeaderLayout::set_title(QWidget* title)
{
    addChildWidget(title);
    // This deletes the wrapper item of an earlier title, not its widget. Deleting nullptr the
    // first time is harmless.
    delete _title;
    _title = new QWidgetItem(title);
    invalidate();
}

void HeaderLayout::add_control(QWidget* control, int gap_before)
{
    addChildWidget(control);
    _controls.push_back({new QWidgetItem(control), gap_before});
    invalidate();
}

// Qt's generic way in, used by addWidget for instance. The layout owns the item from here on, and
// it gets no gap of its own.
void HeaderLayout::addItem(QLayoutItem* item)
{
    _controls.push_back({item, 0});
    invalidate();
}

int HeaderLayout::count() const
{
    return static_cast<int>(_controls.size()) + (_title != nullptr ? 1 : 0);
}

// With a title and three controls, index 3 is the last control and index 4 gives nullptr, which is
// how Qt finds the end when it walks a layout.
QLayoutItem* HeaderLayout::itemAt(int index) const
{
    if (_title != nullptr) {
        if (index == 0) {
            return _title;
        }
        --index;
    }
    if (index < 0 || index >= static_cast<int>(_controls.size())) {
        return nullptr;
    }
    return _controls[static_cast<std::size_t>(index)].item;
}

// Ownership of the item passes to the caller. Later items move down by one index.
QLayoutItem* HeaderLayout::takeAt(int index)
{
    if (_title != nullptr) {
        if (index == 0) {
            QLayoutItem* title = _title;
            _title = nullptr;
            invalidate();
            return title;
        }
        --index;
    }
    if (index < 0 || index >= static_cast<int>(_controls.size())) {
        return nullptr;
    }
    QLayoutItem* item = _controls[static_cast<std::size_t>(index)].item;
    _controls.erase(_controls.begin() + index);
    invalidate();
    return item;
}

QSize HeaderLayout::sizeHint() const
{
    // Everything on one row.
    const QMargins m = contentsMargins();
    int width = 0;
    int height = 0;
    if (_title != nullptr && !_title->isEmpty()) {
        const QSize t = wanted(_title);
        width += t.width() + TITLE_GAP;
        height = t.height();
    }
    // The gap of the first visible control is dropped, as TITLE_GAP already parts it from the
    // title. A title of 100 and controls of 50 and 60 with gaps of 8 need 100 + 20 + 50 + 8 + 60 =
    // 238.
    bool first = true;
    for (const Entry& e : _controls) {
        if (e.item->isEmpty()) {
            continue;
        }
        const QSize s = wanted(e.item);
        width += s.width() + (first ? 0 : e.gap_before);
        height = std::max(height, s.height());
        first = false;
    }
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

QSize HeaderLayout::minimumSize() const
{
    // The widest single item: below that something would have to be cut.
    const QMargins m = contentsMargins();
    int width = 0;
    if (_title != nullptr && !_title->isEmpty()) {
        width = wanted(_title).width();
    }
    for (const Entry& e : _controls) {
        if (!e.item->isEmpty()) {
            width = std::max(width, wanted(e.item).width());
        }
    }
    width += m.left() + m.right();
    // The height belongs to this narrow width, so it allows for the extra rows that wrapping
    // causes there.
    return {width, heightForWidth(width)};
}

int HeaderLayout::heightForWidth(int width) const
{
    // The height of the rectangle may be 0, because the rows depend only on its width.
    return _arrange(QRect(0, 0, width, 0), false);
}

void HeaderLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    _arrange(rect, true);
}

int HeaderLayout::_arrange(const QRect& rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    const int width = area.width();

    struct Placed {
        QLayoutItem* item;
        QSize size;
        int gap_before;
    };
    // Hidden items are left out here. From now on the indexes in the rows refer to this list, not
    // to _controls.
    std::vector<Placed> controls;
    for (const Entry& e : _controls) {
        if (!e.item->isEmpty()) {
            controls.push_back({e.item, wanted(e.item), e.gap_before});
        }
    }
    const bool has_title = _title != nullptr && !_title->isEmpty();
    const QSize title_size = has_title ? wanted(_title) : QSize(0, 0);

    struct Row {
        bool title = false;
        std::vector<std::size_t> controls;
    };
    const auto row_width = [&](const std::vector<std::size_t>& members) {
        int w = 0;
        for (std::size_t k = 0; k < members.size(); ++k) {
            const Placed& p = controls[members[k]];
            w += p.size.width() + (k == 0 ? 0 : p.gap_before);
        }
        return w;
    };

    std::vector<std::size_t> all(controls.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i] = i;
    }
    std::vector<Row> rows;
    const int title_room = has_title ? title_size.width() + TITLE_GAP : 0;
    // An exact fit counts as fitting. The test for no controls gives a lone title its row even
    // when it is too wide, and guarantees that controls.back() below exists.
    if (title_room + row_width(all) <= width || controls.empty()) {
        rows.push_back({has_title, all});
    } else {
        Row first{has_title, {}};
        std::vector<std::size_t> rest = all;
        // The primary action stays on the title's row while there is room for both.
        if (has_title && title_room + controls.back().size.width() <= width) {
            first.controls.push_back(rest.back());
            rest.pop_back();
        }
        // Without a title nothing was put on the first row, and an empty row would add height.
        if (has_title || !first.controls.empty()) {
            rows.push_back(first);
        }
        Row line;
        for (const std::size_t i : rest) {
            std::vector<std::size_t> longer = line.controls;
            longer.push_back(i);
            // A control wider than the header still gets a row, because an empty line accepts
            // anything. At a width of 150, controls of 70 with gaps of 10 go two to a row: 70 + 10
            // + 70 = 150.
            if (!line.controls.empty() && row_width(longer) > width) {
                rows.push_back(line);
                line = Row{};
            }
            line.controls.push_back(i);
        }
        if (!line.controls.empty()) {
            rows.push_back(line);
        }
    }
    _rows = static_cast<int>(rows.size());

    int y = area.top();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        int height = row.title ? title_size.height() : 0;
        for (const std::size_t i : row.controls) {
            height = std::max(height, controls[i].size.height());
        }
        if (apply) {
            if (row.title) {
                _title->setGeometry(
                    QRect(QPoint(area.left(), y + (height - title_size.height()) / 2), title_size));
            }
            // Starting at what the row leaves over makes its last control end at the right edge: a
            // row of 130 in a width of 300 starts at 170.
            int x = area.left() + width - row_width(row.controls);
            for (std::size_t k = 0; k < row.controls.size(); ++k) {
                const Placed& p = controls[row.controls[k]];
                if (k > 0) {
                    x += p.gap_before;
                }
                p.item->setGeometry(QRect(QPoint(x, y + (height - p.size.height()) / 2), p.size));
                x += p.size.width();
            }
        }
        y += height;
        if (r + 1 < rows.size()) {
            y += ROW_SPACING;
        }
    }
    // The margins were taken off the area at the start, so they are added back to the height of
    // the rows.
    return y - area.top() + m.top() + m.bottom();
}

}  // namespace pellio
