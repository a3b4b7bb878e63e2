#include "pellio/ui/notes/note_board.h"

#include "pellio/core/foundation/i18n.h"
#include "pellio/ui/notes/note_card.h"
#include "pellio/ui/style/text_style.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <ranges>
#include <vector>

namespace pellio {

NoteBoard::NoteBoard(QWidget* parent, const QColor& fill, const QColor& surround)
    : QWidget(parent), _fill(fill), _surround(surround)
{
    setObjectName(QStringLiteral("board"));
    setAccessibleName(t(QStringLiteral("a11y_board")));
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

NoteBoard* NoteBoard::of(const QWidget* card)
{
    const QWidget* sheet = card->parentWidget();
    return sheet != nullptr ? qobject_cast<NoteBoard*>(sheet->parentWidget()) : nullptr;
}

void NoteBoard::clear()
{
    if (_sheet != nullptr) {
        // Hiding or deleting walks every card at once; out of sight, they go with the next turn of
        // the event loop.
        _sheet->move(-_sheet->width() - 1000, 0);
        _sheet->setObjectName(QString());
        _sheet->deleteLater();
        _sheet = nullptr;
    }
    _message = nullptr;
    _cards.clear();
}

QWidget* NoteBoard::sheet()
{
    if (_sheet == nullptr) {
        _sheet = new QWidget(this);
        _sheet->setObjectName(QStringLiteral("board_sheet"));
        _sheet->setGeometry(rect());
        _sheet->show();
    }
    return _sheet;
}

void NoteBoard::add_card(NoteCard* card)
{
    _cards.push_back(card);
    // Later cards lie above earlier ones: a new child is on top of its siblings.
    card->show();
}

QLabel* NoteBoard::show_message(const QString& text, const QColor& colour)
{
    auto* label = new QLabel(text, sheet());
    label->setObjectName(QStringLiteral("empty_label"));
    label->setFont(ui_font(15));
    set_text_color(label, colour);
    label->setAlignment(Qt::AlignCenter);
    _message = label;
    _centre_message();
    label->show();
    return label;
}

void NoteBoard::_centre_message()
{
    if (_message == nullptr) {
        return;
    }
    _message->adjustSize();
    const QSize size = _message->size();
    _message->move((width() - size.width()) / 2, (height() - size.height()) / 2);
}

void NoteBoard::_paint_backdrop(QPainter& p, const QRect& area) const
{
    const QRect inner = rect().adjusted(RADIUS + 1, 0, -RADIUS - 1, 0);
    const QRect inner_tall = rect().adjusted(0, RADIUS + 1, 0, -RADIUS - 1);
    if (inner.contains(area) || inner_tall.contains(area)) {
        p.fillRect(area, _fill);
        return;
    }
    p.fillRect(area, _surround);
    p.save();
    // Smoothed edges are painted once: a later area must not blend them again.
    p.setClipRect(area, Qt::IntersectClip);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), RADIUS, RADIUS);
    p.fillPath(path, _fill);
    p.restore();
}

void NoteBoard::paint_beneath(QPainter& p, const NoteCard* card, const QRect& area) const
{
    const QWidget* sheet = card->parentWidget();
    const QRect on_sheet = area.translated(card->pos());
    // Children are stacked in list order, the last on top.
    const QObjectList& stack = sheet->children();
    const qsizetype index = stack.indexOf(const_cast<NoteCard*>(card));
    std::vector<const NoteCard*> below;
    bool cork_shows = true;
    for (qsizetype i = index - 1; i >= 0 && cork_shows; --i) {
        const auto* other = qobject_cast<const NoteCard*>(stack.at(i));
        if (other == nullptr || other->isHidden() || !other->geometry().intersects(on_sheet)) {
            continue;
        }
        if (below.empty()) {
            // The next card down decides how much further there is to look.
            const QRect local = on_sheet.translated(-other->pos());
            bool touches_corner = false;
            for (int c = 0; c < 4; ++c) {
                if (local == NoteCard::corner_rect(c)) {
                    // The same corner of a card in the same place: what that corner shows.
                    p.drawPixmap(area.topLeft(), other->corner_scene(c));
                    return;
                }
                touches_corner = touches_corner || local.intersects(NoteCard::corner_rect(c));
            }
            // Within its filled part nothing further down shows.
            cork_shows = touches_corner || !other->rect().contains(local);
        }
        below.push_back(other);
    }

    p.save();
    p.setClipRect(area, Qt::IntersectClip);
    p.translate(-card->pos());
    if (cork_shows) {
        // The sheet lies on the board, its origin at sheet->pos().
        p.save();
        p.translate(-sheet->pos());
        _paint_backdrop(p, on_sheet.translated(sheet->pos()));
        p.restore();
    }
    for (const NoteCard* other : std::views::reverse(below)) {
        p.save();
        p.translate(other->pos());
        other->paint_face(p, on_sheet.translated(-other->pos()));
        p.restore();
    }
    p.restore();
}

void NoteBoard::scene_changed(const NoteCard* card, const QRect& area) const
{
    const QWidget* sheet = card->parentWidget();
    if (sheet == nullptr) {
        return;
    }
    const QObjectList& stack = sheet->children();
    for (qsizetype i = stack.indexOf(const_cast<NoteCard*>(card)); i >= 0 && i < stack.size(); ++i) {
        if (const auto* other = qobject_cast<const NoteCard*>(stack.at(i)); other != nullptr) {
            other->forget_corners(area);
        }
    }
}

void NoteBoard::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    for (const QRect& area : event->region()) {
        _paint_backdrop(p, area);
    }
}

void NoteBoard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (_sheet != nullptr) {
        _sheet->setGeometry(rect());
    }
    // A smaller window keeps every card on the board, a larger one gives cards their stored
    // places back; then the rounded corners of the board moved, and corners kept over them are
    // stale.
    for (NoteCard* card : _cards) {
        card->fit_to(size());
        card->forget_corners(card->geometry());
    }
    _centre_message();
}

}  // namespace pellio
