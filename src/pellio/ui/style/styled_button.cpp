/*
 * Paints buttons by hand from a set of colours and sizes instead of using the platform style. The
 * two concrete buttons lay the caller's options over their own defaults before the base class
 * stores them, and configure() merges later changes into the stored set. Painting goes from fill
 * and border through picture and text to the focus ring, with the hover state kept by the enter
 * and leave events.
 */
#include "pellio/ui/style/styled_button.h"

#include "pellio/ui/style/metrics.h"
#include "pellio/ui/style/text_style.h"
#include "pellio/ui/style/theme.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

namespace pellio {

namespace {

// Copies just the options that are set; an unset one leaves the value in `into` alone. An option
// can therefore be replaced this way but not cleared.
void merge(ButtonOptions& into, const ButtonOptions& from)
{
    if (from.corner_radius)
        into.corner_radius = from.corner_radius;
    if (from.fg_color)
        into.fg_color = from.fg_color;
    if (from.hover_color)
        into.hover_color = from.hover_color;
    if (from.border_width)
        into.border_width = from.border_width;
    if (from.border_color)
        into.border_color = from.border_color;
    if (from.text_color)
        into.text_color = from.text_color;
}

ButtonOptions with_defaults(const ButtonOptions& given, const ButtonOptions& defaults)
{
    // The defaults go in first and the given options over them; the other way round, the defaults
    // would overwrite the caller's choices.
    ButtonOptions out = defaults;
    merge(out, given);
    return out;
}

}  // namespace

// Stores the options as they come and fills in no defaults, so a subclass resolves them first with
// with_defaults().
StyledButton::StyledButton(QWidget* parent, const QString& text, const ButtonOptions& resolved)
    : QAbstractButton(parent), _options(resolved)
{
    setText(text);
    setFont(ui_font(14));
    setAttribute(Qt::WA_Hover, true);
    setFocusPolicy(Qt::StrongFocus);
}

void StyledButton::configure(const ButtonOptions& options)
{
    merge(_options, options);
    // None of the options enters sizeHint(), so a repaint is enough and the layout need not be
    // told.
    update();
}

QSize StyledButton::sizeHint() const
{
    const QFontMetrics fm(font());
    // A picture counts with its logical width plus 8 for the gap: a 60 px text with a picture of
    // 40 pixels at ratio 2 asks for 60 + 24 + 20 + 8 = 112. Neither side goes below 28.
    int w = fm.horizontalAdvance(text()) + 24;
    if (!_picture.isNull()) {
        w += static_cast<int>(_picture.width() / _picture.devicePixelRatio()) + 8;
    }
    return {qMax(w, 28), qMax(fm.height() + 12, 28)};
}

void StyledButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // A disabled button fades as a whole, fill and border too, so it plainly takes no click.
    if (!isEnabled()) {
        p.setOpacity(0.45);
    }
    const int bw = border_width();
    const QRectF box = QRectF(rect()).adjusted(bw / 2.0, bw / 2.0, -bw / 2.0, -bw / 2.0);
    // The radius is capped at half the shorter side: a box of 100 x 20 with radius 12 is drawn
    // with 10.
    const qreal radius = qMin<qreal>(corner_radius(), qMin(box.width(), box.height()) / 2.0);
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    // isDown() also covers a press by keyboard, when the pointer may be elsewhere.
    const bool hot = (_hovered || isDown()) && isEnabled();
    p.fillPath(path, hot ? hover_color() : fill_color());
    if (bw > 0 && border_color().isValid()) {
        p.setPen(QPen(border_color(), bw));
        p.drawPath(path);
    }

    // Centred content may use the whole width (the narrow sidebar toggle needs it).
    const int pad = (_alignment & Qt::AlignHCenter) ? 0 : 10;
    const QRect inner = rect().adjusted(pad, 0, -pad, 0);
    const QFontMetrics fm(font());
    int content_w = text().isEmpty() ? 0 : fm.horizontalAdvance(text());
    const int pic_w =
        _picture.isNull() ? 0 : static_cast<int>(_picture.width() / _picture.devicePixelRatio());
    const int pic_h =
        _picture.isNull() ? 0 : static_cast<int>(_picture.height() / _picture.devicePixelRatio());
    const int gap = (pic_w > 0 && content_w > 0) ? 8 : 0;
    // Picture, gap and text are placed as one block. Centred in a width of 100, a 16 px picture
    // and a 40 px text make 16 + 8 + 40 = 64, so the block starts 18 px in.
    content_w += pic_w + gap;
    int x = inner.left();
    if (_alignment & Qt::AlignHCenter) {
        x = inner.left() + (inner.width() - content_w) / 2;
    } else if (_alignment & Qt::AlignRight) {
        x = inner.right() - content_w;
    }
    if (pic_w > 0) {
        p.drawPixmap(QPoint(x, (height() - pic_h) / 2), _picture);
        x += pic_w + gap;
    }
    if (!text().isEmpty()) {
        // The alpha comes on top of the 0.45 opacity set above, so a disabled button's text is
        // fainter than its fill.
        p.setPen(isEnabled() ? text_color()
                             : QColor(text_color().red(), text_color().green(), text_color().blue(), 120));
        p.setFont(font());
        // QRect::right() is the last column inside the rectangle, hence the + 1.
        const int text_w = inner.right() - x + 1;
        if (text_w >= fm.horizontalAdvance(text())) {
            p.drawText(QRect(x, 0, text_w, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        } else {
            // A text too wide for the room left is centred over the whole button, padding
            // included, and may then overlap the picture.
            p.drawText(rect(), Qt::AlignCenter, text());
        }
    }
    // A focus ring only after keyboard navigation, as the platform styles do.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        p.setPen(QPen(border_color().lighter(140), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(2, 2, -2, -2), radius, radius);
    }
}

void StyledButton::enterEvent(QEnterEvent* event)
{
    _hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void StyledButton::leaveEvent(QEvent* event)
{
    _hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// The default colours are looked up when the button is built; later changes go through
// configure(). The values are matched to the option fields by position, so their order matters.
NeonButton::NeonButton(QWidget* parent, const QString& text, const ButtonOptions& options)
    : StyledButton(parent, text,
                   with_defaults(options, ButtonOptions{BUTTON_RADIUS, THEME.color(ColorRole::panel2),
                                                        THEME.color(ColorRole::hover), 1,
                                                        THEME.color(ColorRole::card_border),
                                                        THEME.color(ColorRole::text)}))
{
}

DangerButton::DangerButton(QWidget* parent, const QString& text, const ButtonOptions& options)
    : StyledButton(parent, text,
                   with_defaults(options, ButtonOptions{BUTTON_RADIUS, THEME.color(ColorRole::danger_btn_fg),
                                                        THEME.color(ColorRole::danger_btn_hover), 1,
                                                        THEME.color(ColorRole::danger_btn_border),
                                                        THEME.color(ColorRole::danger_btn_text)}))
{
}

}  // namespace pellio
