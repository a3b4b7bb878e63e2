/*
 * Draws one note card and turns mouse input on it into moves, drops and open requests. The card
 * paints its background, text and both buttons itself; the child widgets paint nothing and bring
 * hits, focus and accessibility. A button whose state changes goes through _repaint_card() to
 * _face_changed(), where the board hears of the changed area before the card schedules its own
 * repaint. Corner pictures are built by corner_scene() on first use and stay until
 * forget_corners() drops them. A drag runs from _grab() through clamped moves to the release,
 * which sets the new home.
 */
#include "pellio/ui/notes/note_card.h"

#include "pellio/core/foundation/note_colors.h"
#include "pellio/ui/notes/note_board.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <array>
#include <mutex>

namespace pellio {

namespace {

constexpr int BUTTON_W = 34;
constexpr int BUTTON_H = 28;
constexpr int BUTTON_MARGIN = 8;
constexpr int BUTTON_GAP = 6;
constexpr int CORNER = NoteCard::CORNER;
// Top left, top right, bottom left, bottom right: the index used by corner_rect() and
// _corner_scenes. With CORNER at 18 the right squares start at x 202, the lower ones at y 142.
constexpr std::array<QRect, 4> CORNERS{
    QRect(0, 0, CORNER, CORNER), QRect(NoteCard::WIDTH - CORNER, 0, CORNER, CORNER),
    QRect(0, NoteCard::HEIGHT - CORNER, CORNER, CORNER),
    QRect(NoteCard::WIDTH - CORNER, NoteCard::HEIGHT - CORNER, CORNER, CORNER)};

// Screen readers take the preview for a label with the note's text.
QAccessibleInterface* preview_accessible(const QString& class_name, QObject* object)
{
    if (class_name == QLatin1StringView("pellio::NotePreview") && object != nullptr &&
        object->isWidgetType()) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::StaticText);
    }
    return nullptr;
}

}  // namespace

NotePreview::NotePreview(QWidget* parent, const QString& text) : QWidget(parent), _text(text)
{
    static std::once_flag factory_installed;
    std::call_once(factory_installed, [] { QAccessible::installFactory(preview_accessible); });
    setObjectName(QStringLiteral("preview"));
    setAccessibleName(text);
    // Presses fall through to the card, which drags and opens the note.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

void NotePreview::paintEvent(QPaintEvent*)
{
    // The card has painted the text.
}

NoteCardButton::NoteCardButton(NoteCard* card, CardButtonKind kind, const QString& glyph, const QString& name)
    : QAbstractButton(card), _kind(kind)
{
    setText(glyph);
    setAccessibleName(name);
    setToolTip(name);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover, true);
    setGeometry(NoteCard::button_rect(kind));
    // isDown() changes with these signals and hot() reads it. The button paints nothing, so the
    // card has to redraw the face.
    connect(this, &QAbstractButton::pressed, this, &NoteCardButton::_repaint_card);
    connect(this, &QAbstractButton::released, this, &NoteCardButton::_repaint_card);
}

bool NoteCardButton::shows_focus() const
{
    // A focus ring only after keyboard navigation, as the other buttons do.
    return hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void NoteCardButton::paintEvent(QPaintEvent*)
{
    // The card has painted the button.
}

void NoteCardButton::_repaint_card()
{
    if (auto* card = qobject_cast<NoteCard*>(parentWidget()); card != nullptr) {
        card->_face_changed(geometry());
    }
}

void NoteCardButton::enterEvent(QEnterEvent* event)
{
    _hovered = true;
    _repaint_card();
    QAbstractButton::enterEvent(event);
}

void NoteCardButton::leaveEvent(QEvent* event)
{
    _hovered = false;
    _repaint_card();
    QAbstractButton::leaveEvent(event);
}

void NoteCardButton::focusInEvent(QFocusEvent* event)
{
    QAbstractButton::focusInEvent(event);
    _repaint_card();
}

void NoteCardButton::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    _repaint_card();
}

// The colour entry is held by pointer, so what note_color() returns must outlive the card.
// _text_colour reads _colour, which works because _colour is declared before it. The constructor
// only remembers the home; the caller moves the card there.
NoteCard::NoteCard(QWidget* parent, std::shared_ptr<NoteCardStyle> style, const NoteRow& row, QSize bounds)
    : QWidget(parent),
      _style(std::move(style)),
      _row(row),
      _bounds(std::max(1, bounds.width()), std::max(1, bounds.height())),
      _home(row.pos_x, row.pos_y),
      _colour(&note_color(row.color)),
      _text_colour(QColor::fromString(QLatin1StringView(_colour->fg)))
{
    setObjectName(QStringLiteral("note_card"));
    setFixedSize(WIDTH, HEIGHT);
    // Every pixel is painted here, the corners from what lies beneath.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    const QString text = note_preview(row.content);
    setAccessibleName(text);

    _preview = new NotePreview(this, text);
    _preview->setGeometry(PREVIEW);
    _text.setTextFormat(Qt::PlainText);
    _text.setTextWidth(PREVIEW.width());
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    _text.setTextOption(option);
    _text.setPerformanceHint(QStaticText::AggressiveCaching);
    // Line breaks of the note are kept as line breaks on the card.
    QString shown = text;
    shown.replace(u'\n', QChar::LineSeparator);
    _text.setText(shown);

    _btn_delete = new NoteCardButton(this, CardButtonKind::remove, QStringLiteral("✕"), _style->delete_text);
    _btn_delete->setObjectName(QStringLiteral("btn_delete_note"));
    _btn_open = new NoteCardButton(this, CardButtonKind::open, QStringLiteral("⤢"), _style->open_text);
    _btn_open->setObjectName(QStringLiteral("btn_open_note"));
    // Keyboard order follows reading order: open, then delete.
    setTabOrder(_btn_open, _btn_delete);

    connect(_btn_open, &QAbstractButton::clicked, this, &NoteCard::open_requested);
    connect(_btn_delete, &QAbstractButton::clicked, this, &NoteCard::delete_requested);
}

// Clamping starts from _home, not from pos(), so shrinking loses nothing: a home at x 500 is drawn
// at 240 on a board 400 wide, at 440 when it is 600 wide and at 500 again from 660 on.
void NoteCard::fit_to(QSize bounds)
{
    _bounds = QSize(std::max(1, bounds.width()), std::max(1, bounds.height()));
    const QPoint to = clamped(_home, _bounds);
    if (to != pos()) {
        move(to);
    }
}

// The lower limit of 0 is applied last and wins on a board smaller than the clamp size. On a 300 x
// 100 board (250, 50) becomes (140, 0): x is cut to 300 - 160, and y would be 100 - 140 = -40.
QPoint NoteCard::clamped(QPoint pos, QSize bounds)
{
    const int bw = std::max(1, bounds.width());
    const int bh = std::max(1, bounds.height());
    return {std::max(0, std::min(pos.x(), bw - CLAMP_W)), std::max(0, std::min(pos.y(), bh - CLAMP_H))};
}

QRect NoteCard::button_rect(CardButtonKind kind)
{
    // Counted from the right edge: delete starts at 220 - 8 - 34 = 178 and open at 178 - 6 - 34 =
    // 138. Both end at y 36, where PREVIEW begins, so buttons and text do not overlap.
    const int delete_x = WIDTH - BUTTON_MARGIN - BUTTON_W;
    const int x = kind == CardButtonKind::remove ? delete_x : delete_x - BUTTON_GAP - BUTTON_W;
    return {x, BUTTON_MARGIN, BUTTON_W, BUTTON_H};
}

QRect NoteCard::corner_rect(int corner)
{
    return CORNERS.at(static_cast<std::size_t>(corner));
}

QPixmap NoteCard::corner_scene(int corner) const
{
    QPixmap& kept = _corner_scenes.at(static_cast<std::size_t>(corner));
    if (!kept.isNull()) {
        return kept;
    }
    const QRect square = corner_rect(corner);
    const qreal dpr = devicePixelRatioF();
    QPixmap pm(square.size() * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::black);
    {
        QPainter p(&pm);
        // Shifts the painter so that both painting calls can use card coordinates. What lies
        // beneath goes first, as the face leaves the rounded parts clear.
        p.translate(-square.topLeft());
        if (auto* board = NoteBoard::of(this); board != nullptr) {
            board->paint_beneath(p, this, square);
        }
        p.setClipRect(square);
        paint_face(p, square);
    }
    kept = pm;
    return kept;
}

void NoteCard::forget_corners(const QRect& area) const
{
    for (std::size_t i = 0; i < CORNERS.size(); ++i) {
        if (!_corner_scenes[i].isNull() && CORNERS[i].translated(pos()).intersects(area)) {
            _corner_scenes[i] = QPixmap();
        }
    }
}

void NoteCard::_face_changed(const QRect& area)
{
    if (auto* board = NoteBoard::of(this); board != nullptr) {
        board->scene_changed(this, area.translated(pos()));
    }
    update(area);
}

// The background is drawn whole and only the caller's clip limits it; area merely decides whether
// text and buttons are worth painting. The background has to come first, since the others lie on
// it.
void NoteCard::paint_face(QPainter& p, const QRect& area) const
{
    p.drawPixmap(0, 0, _style->background(*_colour));
    if (!_text.text().isEmpty() && area.intersects(PREVIEW)) {
        p.save();
        // Cuts lines that run past the preview and keeps the clip a caller such as corner_scene()
        // has set.
        p.setClipRect(PREVIEW, Qt::IntersectClip);
        p.setFont(_style->preview_font);
        p.setPen(_text_colour);
        p.drawStaticText(PREVIEW.topLeft(), _text);
        p.restore();
    }
    _paint_button(p, _btn_open, area);
    _paint_button(p, _btn_delete, area);
}

void NoteCard::_paint_button(QPainter& p, const NoteCardButton* button, const QRect& area) const
{
    const QRect at = button->geometry();
    if (button->isHidden() || !area.intersects(at)) {
        return;
    }
    p.drawPixmap(at.topLeft(), _style->button_face(*_colour, button->kind(), button->hot()));
    if (button->shows_focus()) {
        _style->paint_focus_ring(p, button->kind(), at);
    }
}

// Nothing erases an opaque widget before it paints, so the touched corners are filled first and
// the face is blended over them.
void NoteCard::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    const QRegion& region = event->region();
    if (auto* board = NoteBoard::of(this); board != nullptr) {
        for (const QRect& corner : CORNERS) {
            if (region.intersects(corner)) {
                board->paint_beneath(p, this, corner);
            }
        }
    }
    paint_face(p, event->rect());
}

void NoteCard::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (auto* board = NoteBoard::of(this); board != nullptr) {
        // pos() is already the new place here, so the old one comes from the event. From (10, 10)
        // to (30, 10) the reported rectangle is 240 wide.
        board->scene_changed(this, QRect(event->oldPos(), size()).united(geometry()));
    }
    // A move may copy the card's pixels along, corners included; what they show has changed.
    for (const QRect& corner : CORNERS) {
        update(corner);
    }
}

// Shared by a press and a double click. The point is kept in card coordinates, and the board is
// told while the old stacking still holds.
void NoteCard::_grab(QPoint at)
{
    _grab_at = at;
    _pressed = true;
    // Raised, the card no longer lies beneath the cards it covers.
    if (auto* board = NoteBoard::of(this); board != nullptr) {
        board->scene_changed(this, geometry());
    }
    raise();
}

void NoteCard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    _grab(event->position().toPoint());
}

void NoteCard::mouseMoveEvent(QMouseEvent* event)
{
    if (!_pressed || !(event->buttons() & Qt::LeftButton)) {
        return;
    }
    // The position is relative to the card, which moves along: grabbed at x 50 with the pointer
    // now at 57, the card moves by 7 and the pointer is at 50 in it again.
    const QPoint delta = event->position().toPoint() - _grab_at;
    const QPoint to = clamped(pos() + delta, _bounds);
    if (to != pos()) {
        move(to);
    }
}

void NoteCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // A left press without a drag ends here as well, so dropped also follows a plain click.
    _pressed = false;
    _home = pos();
    emit dropped(pos());
}

void NoteCard::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    // Qt sends this event in place of the second press, so the grab is made here too; otherwise
    // the second click could not drag and its release would be passed on.
    _grab(at);
    if (!PIN_DOT.contains(at)) {
        emit open_requested();
    }
}

}  // namespace pellio
