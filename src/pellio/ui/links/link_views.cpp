/*
 * Paints the links of the links page as Desktop cells and List rows, and holds the helpers that
 * draw their icons, wrap their captions and build the look they share. A page makes one
 * LinkViewStyle, finishes it, and hands it to the items through bind(), which also copies in the
 * link's data; unbind() sets the index back to -1, and input handlers test that index before they
 * act. What the user does on an item goes out through the style's LinkActions, so the widgets
 * never touch the library themselves. The style has to be in place before a link is bound, because
 * the broken mark and the text measurements are read from it.
 */
#include "pellio/ui/links/link_views.h"

#include "pellio/core/foundation/i18n.h"
#include "pellio/ui/style/emoji_pixmap.h"
#include "pellio/ui/style/metrics.h"
#include "pellio/ui/style/text_style.h"
#include "pellio/ui/style/theme.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace pellio {

namespace {

// Draws like the picture library the icons were designed with: no smoothing, lines and outlines
// through pixel centres and including both end points.
class IconPainter {
public:
    IconPainter(QImage& image, const QColor& colour) : _p(&image), _colour(colour) {}

    // Flat caps add nothing to the length, so the half pixel added at each end is exact: from x 3
    // to 15 the stroke runs from 3.0 to 16.0 and fills pixels 3 to 15, both included. A line of no
    // length skips that step, which would divide by zero.
    void line(int x1, int y1, int x2, int y2, int width)
    {
        _p.setPen(pen(width, Qt::FlatCap));
        QLineF l(x1 + 0.5, y1 + 0.5, x2 + 0.5, y2 + 0.5);
        if (l.length() > 0) {
            // Reach half a pixel past each end so both end pixels are covered.
            const QPointF d = (l.p2() - l.p1()) / l.length() * 0.5;
            l = QLineF(l.p1() - d, l.p2() + d);
        }
        _p.drawLine(l);
    }

    // The size is x2 - x1, not one more, because the outline runs from one pixel centre to
    // another: 5 to 13 gives a box 8 wide starting at 5.5, whose right side lies on the centre of
    // pixel 13.
    void rectangle(int x1, int y1, int x2, int y2, int width)
    {
        _p.setPen(pen(width, Qt::SquareCap));
        _p.setBrush(Qt::NoBrush);
        _p.drawRect(QRectF(x1 + 0.5, y1 + 0.5, x2 - x1, y2 - y1));
    }

    void rounded_rectangle(int x1, int y1, int x2, int y2, int radius, int width)
    {
        _p.setPen(pen(width, Qt::SquareCap));
        _p.setBrush(Qt::NoBrush);
        _p.drawRoundedRect(QRectF(x1 + 0.5, y1 + 0.5, x2 - x1, y2 - y1), radius, radius);
    }

    void triangle(QPoint a, QPoint b, QPoint c)
    {
        _p.setPen(pen(1, Qt::SquareCap));
        _p.setBrush(Qt::NoBrush);
        const QPointF half(0.5, 0.5);
        const QPointF pts[3] = {QPointF(a) + half, QPointF(b) + half, QPointF(c) + half};
        _p.drawPolygon(pts, 3);
    }

private:
    QPen pen(int width, Qt::PenCapStyle cap) const
    {
        QPen p(_colour, width);
        p.setCapStyle(cap);
        p.setJoinStyle(Qt::MiterJoin);
        return p;
    }

    // Stays open on the image for as long as this object lives, so the image must outlive it.
    QPainter _p;
    QColor _colour;
};

// The broken mark: a small red disc with a white "!", centred on `centre`.
void paint_broken_badge(QPainter& p, QPointF centre, qreal diameter)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(255, 255, 255), 1.5));
    p.setBrush(QColor(0xC6, 0x28, 0x28));
    p.drawEllipse(centre, diameter / 2, diameter / 2);
    p.setPen(QPen(QColor(255, 255, 255), 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(centre.x(), centre.y() - diameter * 0.25),
               QPointF(centre.x(), centre.y() + diameter * 0.05));
    // The round cap of the pen turns this single point into a round dot.
    p.drawPoint(QPointF(centre.x(), centre.y() + diameter * 0.25));
    p.restore();
}

// Diameter in logical pixels, for cells and rows alike; a row also takes this much off the width
// of its title.
constexpr qreal BADGE = 16;

int line_height(const QFont& font)
{
    return QFontMetrics(font).height();
}

// Where the placeholder symbol sits in a tile whose top left corner is the origin.
QRect symbol_in_tile(const QPixmap& symbol)
{
    // A pixmap's size counts device pixels while the tile is laid out in logical ones: 40 pixels
    // at a ratio of 2 take 20 here, and land at 18 from the tile's left and top. Painting and the
    // click test both use this result, so they agree on where the symbol is.
    const QSize size = (QSizeF(symbol.size()) / symbol.devicePixelRatio()).toSize();
    QRect r(QPoint(0, 0), size);
    r.moveCenter(QRect(0, 0, LinkCell::ICON, LinkCell::ICON).center());
    return r;
}

// Reads the panel colour, the border colour and the symbol from the style, so those must be set
// before the call.
QPixmap paint_placeholder_tile(const LinkViewStyle& s, qreal device_pixel_ratio)
{
    // Allocated in device pixels, 84 x 84 at a ratio of 1.5; once the ratio is set, the painter
    // below works in the logical 56 x 56.
    QPixmap tile(QSize(LinkCell::ICON, LinkCell::ICON) * device_pixel_ratio);
    tile.setDevicePixelRatio(device_pixel_ratio);
    // A new pixmap's contents are undefined, and the corners outside the rounded square are never
    // painted over.
    tile.fill(Qt::transparent);
    QPainter p(&tile);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    // Moving in by half a pixel puts the one-pixel border on pixel centres, so it is sharp and not
    // cut off at the tile's edge.
    path.addRoundedRect(QRectF(0, 0, LinkCell::ICON, LinkCell::ICON).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.fillPath(path, s.panel2);
    p.setPen(QPen(s.card_border, 1));
    p.drawPath(path);
    p.drawPixmap(symbol_in_tile(s.placeholder_symbol).topLeft(), s.placeholder_symbol);
    return tile;
}

}  // namespace

// All positions are whole pixels derived from s, with lower limits that keep small icons visible.
// At s = 18 the stroke w is 2, and the margin p is 3 for "open" and the bin, 2 for "edit".
QImage draw_action_icon(const QString& kind, int s, const QColor& colour)
{
    QImage image(s, s, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    IconPainter d(image, colour);
    const int w = qMax(2, s / 9);
    if (kind == QLatin1StringView("open")) {
        const int p = qMax(2, s / 6);
        // At s = 18 the box spans (3, 5) to (13, 15). The arrow runs from (9, 9) to the box's top
        // right corner (13, 5), where two short strokes back to (13, 9) and (9, 5) form its head.
        d.rounded_rectangle(p, p + 2, s - p - 2, s - p, qMax(3, s / 6), w);
        d.line(s / 2, s / 2, s - p - 2, p + 2, w);
        d.line(s - p - 2, p + 2, s - p - 2, p + s / 3, w);
        d.line(s - p - 2, p + 2, s - p - s / 3, p + 2, w);
    } else if (kind == QLatin1StringView("edit")) {
        const int p = qMax(2, s / 7);
        // The pencil's shaft: at s = 18 from (2, 14) up to (13, 3), where the small triangle
        // begins; the last line is the stroke under it.
        d.line(p, s - p - 2, s - p - 3, p + 1, w);
        d.triangle({s - p - 3, p + 1}, {s - p - 1, p + 3}, {s - p - 4, p + 4});
        d.line(p, s - p - 2, s - p, s - p - 2, w);
    } else {
        const int p = qMax(2, s / 6);
        const int top = p + 2;
        const int groove = qMax(1, w - 1);
        d.line(p, top, s - p, top, w);
        d.rectangle(p + 2, top + 2, s - p - 2, s - p, w);
        d.line(s / 2 - 2, p, s / 2 + 2, p, w);
        d.line(s / 2, top + 4, s / 2, s - p - 2, groove);
        d.line(s / 2 - 4, top + 4, s / 2 - 4, s - p - 2, groove);
        d.line(s / 2 + 4, top + 4, s / 2 + 4, s - p - 2, groove);
    }
    return image;
}

QStringList wrap_caption(const QString& text, const QFont& font, int width)
{
    const QFontMetrics fm(font);
    // Most of the layout cost is avoided for a title that fits on one line. Empty text also leaves
    // here, as one empty line, so the caption still has a height.
    if (fm.horizontalAdvance(text) <= width && !text.contains(u'\n')) {
        return {text};
    }
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        QString part = text.mid(line.textStart(), line.textLength());
        // A wrapped line keeps the space it was broken at, which would make it measure wider and
        // sit off centre when painted.
        while (!part.isEmpty() && part.back().isSpace()) {
            part.chop(1);
        }
        lines.append(part);
    }
    layout.endLayout();
    if (lines.isEmpty()) {
        lines.append(QString());
    }
    return lines;
}

// The order matters: line heights need the fonts, and the tile needs the colours and the symbol.
// The action icons, the broken set and its text are left empty here; the page fills them in before
// it hands the style to a view.
std::shared_ptr<LinkViewStyle> LinkViewStyle::from_theme(LinkActions* actions, qreal device_pixel_ratio)
{
    auto s = std::make_shared<LinkViewStyle>();
    s->panel2 = THEME.color(ColorRole::panel2);
    s->card_border = THEME.color(ColorRole::card_border);
    s->text = THEME.color(ColorRole::text);
    s->muted = THEME.color(ColorRole::muted);
    s->hover = THEME.color(ColorRole::hover);
    s->danger_fg = THEME.color(ColorRole::danger_btn_fg);
    s->danger_hover = THEME.color(ColorRole::danger_btn_hover);
    s->danger_border = THEME.color(ColorRole::danger_btn_border);
    s->title_font = ui_font(14, true);
    s->meta_font = ui_font(BODY_FONT_PX);
    s->caption_font = ui_font(SMALL_FONT_PX, true);
    s->title_height = line_height(s->title_font);
    s->meta_height = line_height(s->meta_font);
    s->caption_line_height = line_height(s->caption_font);
    // Text part: 10 above, title, 2, meta, 10 below; button part: 10 + 30 + 10.
    s->list_row_height = qMax(10 + s->title_height + 2 + s->meta_height + 10, 50);
    s->placeholder_symbol = emoji_pixmap(QStringLiteral("\U0001F517"), 20, device_pixel_ratio);
    s->placeholder_tile = paint_placeholder_tile(*s, device_pixel_ratio);
    s->open_text = t(QStringLiteral("open"));
    s->edit_text = t(QStringLiteral("edit"));
    s->delete_text = t(QStringLiteral("delete"));
    s->actions = actions;
    return s;
}

// ---- Either ----

LinkItem::LinkItem(QWidget* parent, std::shared_ptr<const LinkViewStyle> style)
    : QWidget(parent), _style(std::move(style))
{
    setFocusPolicy(Qt::StrongFocus);
}

// Expects _style to be the new one already, since the broken mark and its wording come from it.
// The index and id are stored first because marked_broken() looks them up; a broken link's
// description then ends in " — " and the broken text.
void LinkItem::_bind_link(int index, const LinkRow& row, const QString& description)
{
    _index = index;
    _id = row.id;
    _title = row.title;
    setAccessibleName(_title);
    setAccessibleDescription(marked_broken() ? description + QStringLiteral(" — ") + _style->broken_text
                                             : description);
    update();
}

// False for an unbound item and for a style without a broken set, so painting can ask at any time.
bool LinkItem::marked_broken() const
{
    return _index >= 0 && _style && _style->broken && _style->broken->contains(_id);
}

// An index of -1 is what marks the item as unbound. The style stays, ready for the next bind.
void LinkItem::_unbind_link()
{
    _index = -1;
    _id = 0;
    _title.clear();
}

// Return is the main key and Enter the one on the keypad. Nothing touches the item after an action
// is called, because deleting a link makes the page render again and this widget may by then show
// another link. Unhandled keys, and all keys of an unbound item, go to QWidget.
void LinkItem::keyPressEvent(QKeyEvent* event)
{
    if (_index >= 0) {
        switch (event->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                event->accept();
                _open();
                return;
            case Qt::Key_F2:
                event->accept();
                _style->actions->_edit_link(_id);
                return;
            case Qt::Key_Delete:
                event->accept();
                _style->actions->_delete_link(_id);
                return;
            default:
                break;
        }
    }
    QWidget::keyPressEvent(event);
}

void LinkItem::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // The focus outline is part of what the item paints, so gaining or losing the focus needs a
    // repaint.
    update();
    emit focused(_index);
}

void LinkItem::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

// ---- Desktop cell ----

LinkCell::LinkCell(QWidget* parent, std::shared_ptr<const LinkViewStyle> style)
    : LinkItem(parent, std::move(style))
{
    setObjectName(QStringLiteral("link_cell"));
    setCursor(Qt::PointingHandCursor);
}

// Static, so a layout can measure a title without making a widget. Two caption lines of 15 pixels
// give a height of 56 + 6 + 30 = 92; a caption 30 wide still gives a width of 56, one of 80 gives
// 80. The wrapping must match that in bind(), or the painted lines would not fit the size.
QSize LinkCell::size_for(const QString& title, const LinkViewStyle& style)
{
    const QStringList lines = wrap_caption(title, style.caption_font, CAPTION_WRAP);
    const QFontMetrics fm(style.caption_font);
    int caption_width = 0;
    for (const QString& line : lines) {
        caption_width = qMax(caption_width, fm.horizontalAdvance(line));
    }
    caption_width = qMin(caption_width, CAPTION_WRAP);
    return {qMax(ICON, caption_width),
            ICON + ICON_GAP + static_cast<int>(lines.size()) * style.caption_line_height};
}

void LinkCell::bind(int index, std::shared_ptr<const LinkViewStyle> style, const LinkRow& row,
                    std::optional<QPixmap> thumbnail)
{
    // Replaced first: the caption is wrapped in the new style's font, and _bind_link() reads the
    // broken set from it. Wrapping here spares every repaint from doing it again.
    _style = std::move(style);
    _url = row.url;
    _thumb = std::move(thumbnail);
    _lines = wrap_caption(row.title, _style->caption_font, CAPTION_WRAP);
    _bind_link(index, row, _url);
}

void LinkCell::unbind()
{
    _unbind_link();
    _url.clear();
    _lines.clear();
    _thumb.reset();
}

QRect LinkCell::icon_rect() const
{
    return {(width() - ICON) / 2, 0, ICON, ICON};
}

QRect LinkCell::symbol_rect() const
{
    // An empty rectangle contains no point, so a cell with a thumbnail takes clicks over its whole
    // area.
    if (_thumb) {
        return {};
    }
    return symbol_in_tile(_style->placeholder_symbol).translated(icon_rect().topLeft());
}

QRect LinkCell::caption_rect() const
{
    return {0, ICON + ICON_GAP, width(), height() - ICON - ICON_GAP};
}

void LinkCell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect icon = icon_rect();
    if (_thumb) {
        // The thumbnail is scaled into the 56-pixel square, whereas the tile below is drawn at its
        // own size, already made for the screen's pixel ratio.
        p.drawPixmap(icon, *_thumb);
    } else {
        p.drawPixmap(icon.topLeft(), _style->placeholder_tile);
    }
    if (marked_broken()) {
        // right() is the last pixel inside, 55 from the left edge, so the centre lies 50 across
        // and 5 down from the icon's corner.
        paint_broken_badge(p, QPointF(icon.right() - BADGE / 2 + 3, icon.top() + BADGE / 2 - 3), BADGE);
    }
    p.setFont(_style->caption_font);
    p.setPen(_style->text);
    int y = ICON + ICON_GAP;
    for (const QString& line : _lines) {
        p.drawText(QRect(0, y, width(), _style->caption_line_height), Qt::AlignHCenter | Qt::AlignTop, line);
        y += _style->caption_line_height;
    }
    if (hasFocus()) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(_style->text, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // A one-pixel outline is drawn one pixel beyond the rectangle's width and height, so
        // without the -1 its right and bottom sides would fall outside the cell.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void LinkCell::mousePressEvent(QMouseEvent* event)
{
    // An ignored press goes on to the parent widget. A left press elsewhere in the cell opens the
    // link at once, without waiting for the release.
    if (event->button() != Qt::LeftButton || _index < 0 ||
        symbol_rect().contains(event->position().toPoint())) {
        event->ignore();
        return;
    }
    event->accept();
    if (!_url.isEmpty()) {
        _style->actions->_open_cell_url(_url);
    }
}

void LinkCell::contextMenuEvent(QContextMenuEvent* event)
{
    // The symbol is excluded for the mouse alone: a menu asked for from the keyboard belongs to
    // the whole cell, wherever its position falls.
    if (_index < 0 || (event->reason() == QContextMenuEvent::Mouse && symbol_rect().contains(event->pos()))) {
        event->ignore();
        return;
    }
    event->accept();
    _style->actions->_show_link_menu(event->globalPos(), _id);
}

void LinkCell::keyPressEvent(QKeyEvent* event)
{
    // Space opens too, as it presses a button.
    if (_index >= 0 && event->key() == Qt::Key_Space) {
        event->accept();
        _open();
        return;
    }
    LinkItem::keyPressEvent(event);
}

void LinkCell::_open()
{
    // Opens the URL kept at bind time, while a List row passes its id and lets the page look the
    // link up.
    if (!_url.isEmpty()) {
        _style->actions->_open_cell_url(_url);
    }
}

// ---- List row ----

namespace {

StyledButton* action_button(QWidget* parent, const QString& name)
{
    auto* b = new StyledButton(parent, QString(), ButtonOptions{});
    b->setObjectName(name);
    // The same 34 x 30 is written out in the row's resizeEvent() and paintEvent(), so a new size
    // must be changed there too.
    b->resize(34, 30);
    b->setCursor(Qt::PointingHandCursor);
    // The row takes the keys: Tab moves from link to link, not through every button.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

}  // namespace

LinkListRow::LinkListRow(QWidget* parent, std::shared_ptr<const LinkViewStyle> style)
    : LinkItem(parent, std::move(style))
{
    setObjectName(QStringLiteral("link_row"));
    _btn_open = action_button(this, QStringLiteral("btn_open"));
    _btn_edit = action_button(this, QStringLiteral("btn_edit"));
    _btn_delete = action_button(this, QStringLiteral("btn_delete"));
    // Needs the three buttons to exist and a style that is not null.
    _restyle();
    // The id is read when clicked: the row is bound to another link as the user scrolls.
    connect(_btn_open, &QAbstractButton::clicked, this, [this] {
        if (_index >= 0) {
            _style->actions->_open_link(_id);
        }
    });
    connect(_btn_edit, &QAbstractButton::clicked, this, [this] {
        if (_index >= 0) {
            _style->actions->_edit_link(_id);
        }
    });
    connect(_btn_delete, &QAbstractButton::clicked, this, [this] {
        if (_index >= 0) {
            _style->actions->_delete_link(_id);
        }
    });
}

// The buttons have no caption, so the accessible name and the tooltip are what tell them apart in
// words. The pictures come from the style and must be in it by now.
void LinkListRow::_restyle()
{
    const LinkViewStyle& s = *_style;
    _btn_open->configure({10, s.panel2, s.hover, 1, s.card_border, s.text});
    _btn_edit->configure({10, s.panel2, s.hover, 1, s.card_border, s.text});
    _btn_delete->configure({10, s.danger_fg, s.danger_hover, 1, s.danger_border, s.text});
    const std::pair<StyledButton*, std::pair<const QPixmap*, const QString*>> buttons[] = {
        {_btn_open, {&s.icon_open, &s.open_text}},
        {_btn_edit, {&s.icon_edit, &s.edit_text}},
        {_btn_delete, {&s.icon_delete, &s.delete_text}},
    };
    for (const auto& [button, look] : buttons) {
        button->set_picture(*look.first);
        button->setAccessibleName(*look.second);
        button->setToolTip(*look.second);
    }
}

void LinkListRow::bind(int index, std::shared_ptr<const LinkViewStyle> style, const LinkRow& row)
{
    // Compares the pointers, not the contents: rows rebound while scrolling within one render
    // share a style and skip the restyling, and a new render brings a new one.
    if (style != _style) {
        _style = std::move(style);
        _restyle();
    }
    // A missing category and an empty name are treated alike, and both show as "Uncategorized".
    const QString category = row.category_name.value_or(QString());
    _meta =
        (category.isEmpty() ? QStringLiteral("Uncategorized") : category) + SEPARATOR.toString() + row.url;
    _bind_link(index, row, _meta);
}

void LinkListRow::unbind()
{
    _unbind_link();
    _meta.clear();
}

void LinkListRow::resizeEvent(QResizeEvent*)
{
    // The button part sits 10 pixels inside the right edge, centred vertically.
    const int y = (height() - 30) / 2;
    // In a row 600 wide the buttons take 114, so they start at 476, 516 and 556 and end at 590.
    int x = width() - 10 - (34 + 6 + 34 + 6 + 34);
    _btn_open->move(x, y);
    x += 34 + 6;
    _btn_edit->move(x, y);
    x += 34 + 6;
    _btn_delete->move(x, y);
}

void LinkListRow::_open()
{
    // No index test is needed here, since keyPressEvent() has made it before calling.
    _style->actions->_open_link(_id);
}

void LinkListRow::paintEvent(QPaintEvent*)
{
    const LinkViewStyle& s = *_style;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    p.fillPath(path, s.panel2);
    p.setPen(QPen(s.card_border, 1));
    p.drawPath(path);
    if (hasFocus()) {
        // The focused row: its border drawn again in the text colour.
        p.setPen(QPen(s.text, 1, Qt::DotLine));
        QPainterPath inner;
        // Two pixels inside the border, with the radius smaller by the same two, so the curves
        // stay parallel.
        inner.addRoundedRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5), 14, 14);
        p.drawPath(inner);
    }

    // Takes off 12 on either side of the text and 134 for the button part, leaving 442 of 600; a
    // very narrow row gives 0 instead of a negative width.
    const int text_w = qMax(0, width() - 12 - 12 - (10 + 34 + 6 + 34 + 6 + 34 + 10));
    const int block = s.title_height + 2 + s.meta_height;
    const int top = (height() - block) / 2;
    p.setFont(s.title_font);
    p.setPen(s.text);
    const bool broken = marked_broken();
    // The title gives up 22 pixels, the mark and a gap of 6, before it is shortened, so the mark
    // does not run into the buttons after a long title.
    const int title_w = broken ? qMax(0, text_w - static_cast<int>(BADGE) - 6) : text_w;
    const QString title = QFontMetrics(s.title_font).elidedText(_title, Qt::ElideRight, title_w);
    p.drawText(QRect(12, top, title_w, s.title_height), Qt::AlignLeft | Qt::AlignVCenter, title);
    if (broken) {
        // Measured on the shortened title, so the mark follows the text as it is drawn.
        const int x = 12 + QFontMetrics(s.title_font).horizontalAdvance(title) + 6;
        paint_broken_badge(p, QPointF(x + BADGE / 2, top + s.title_height / 2.0), BADGE);
    }
    p.setFont(s.meta_font);
    p.setPen(s.muted);
    p.drawText(QRect(12, top + s.title_height + 2, text_w, s.meta_height), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(s.meta_font).elidedText(_meta, Qt::ElideRight, text_w));
}

}  // namespace pellio
