#include "pellio/ui/notes/note_board.h"

#include "pellio/ui/notes/note_card.h"
#include "pellio/ui/style/text_style.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace pellio {

NoteBoard::NoteBoard(QWidget* parent, const QColor& fill) : QWidget(parent), _fill(fill)
{
    setObjectName(QStringLiteral("board"));
    setAccessibleName(QStringLiteral("Board"));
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

void NoteBoard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), RADIUS, RADIUS);
    p.fillPath(path, _fill);
}

void NoteBoard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (_sheet != nullptr) {
        _sheet->setGeometry(rect());
    }
    _centre_message();
}

}  // namespace pellio
