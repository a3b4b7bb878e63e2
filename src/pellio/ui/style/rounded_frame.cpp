/*
 * Paints a frame as a rounded fill with an optional border on top, in place of QFrame's own
 * drawing.
 */
#include "pellio/ui/style/rounded_frame.h"

#include <QPainter>
#include <QPainterPath>

namespace pellio {

RoundedFrame::RoundedFrame(QWidget* parent, const QColor& fill, int radius, const QColor& border,
                           int border_width)
    : QFrame(parent), _fill(fill), _radius(radius), _border(border), _border_width(border_width)
{
}

void RoundedFrame::paintEvent(QPaintEvent*)
{
    if (!_fill.isValid() && (!_border.isValid() || _border_width <= 0)) {
        return;
    }
    QPainter p(this);
    if (_radius > 0) {
        p.setRenderHint(QPainter::Antialiasing, true);
    }
    const qreal half = _border_width / 2.0;
    // The pen is centred on the path, so the box shrinks by half the border width on each side. A
    // border of 3 moves it in by 1.5; without that, its outer half would be cut off.
    const QRectF box = QRectF(rect()).adjusted(half, half, -half, -half);
    QPainterPath path;
    path.addRoundedRect(box, _radius, _radius);
    if (_fill.isValid() && _fill.alpha() > 0) {
        p.fillPath(path, _fill);
    }
    if (_border.isValid() && _border_width > 0) {
        p.setPen(QPen(_border, _border_width));
        p.drawPath(path);
    }
}

}  // namespace pellio
