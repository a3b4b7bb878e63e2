/*
 * Makes the pictures, font and texts that the cards of one render share. from_theme() reads the
 * theme and the translations once, so a change of theme, language or pixel ratio shows only with a
 * new style object. background() and button_face() paint on the first request and answer later
 * ones from hashes keyed by colour name. _template() supplies a temporary real button to render
 * and records the border data that paint_focus_ring() needs.
 */
#include "pellio/ui/notes/note_card_style.h"

#include "pellio/core/foundation/i18n.h"
#include "pellio/core/foundation/note_colors.h"
#include "pellio/ui/notes/note_card.h"
#include "pellio/ui/style/styled_button.h"
#include "pellio/ui/style/text_style.h"
#include "pellio/ui/style/theme.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

namespace pellio {

namespace {

constexpr int PREVIEW_LIMIT = 220;

QColor accent_of(const NoteColor& colour)
{
    return QColor::fromString(QLatin1StringView(colour.accent));
}

}  // namespace

QString note_preview(const QString& content)
{
    QString text = content.trimmed();
    // Counted in characters, so a cut never splits a surrogate pair.
    qsizetype at = 0;
    // 220 emoji of two UTF-16 units each walk at to 440, the end, and come back uncut; with one
    // more the text is cut at 440 and gets the ellipsis. A lone surrogate counts as one character.
    for (int count = 0; count < PREVIEW_LIMIT && at < text.size(); ++count) {
        at += (text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()) ? 2
                                                                                                          : 1;
    }
    if (at >= text.size()) {
        return text;
    }
    return text.left(at) + QStringLiteral("…");
}

std::shared_ptr<NoteCardStyle> NoteCardStyle::from_theme(qreal device_pixel_ratio)
{
    auto style = std::make_shared<NoteCardStyle>();
    // A ratio of 0 or less would give pixmaps without pixels, hence 1.0.
    style->_dpr = device_pixel_ratio > 0 ? device_pixel_ratio : 1.0;
    style->card_border = THEME.color(ColorRole::card_border);
    style->panel2 = THEME.color(ColorRole::panel2);
    style->preview_font = ui_font(13);
    style->open_text = t(QStringLiteral("open_note"));
    style->delete_text = t(QStringLiteral("delete_note"));
    return style;
}

NoteCardStyle::~NoteCardStyle() = default;

QPixmap NoteCardStyle::background(const NoteColor& colour)
{
    const QString key = QString::fromLatin1(colour.name);
    const auto found = _backgrounds.constFind(key);
    if (found != _backgrounds.constEnd()) {
        return *found;
    }
    QPixmap pm(QSize(NoteCard::WIDTH, NoteCard::HEIGHT) * _dpr);
    pm.setDevicePixelRatio(_dpr);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing, true);
        QPainterPath card;
        // The inset of half a pixel centres the 1 pixel border on the outermost pixels instead of
        // letting half of it fall outside the card.
        card.addRoundedRect(QRectF(0.5, 0.5, NoteCard::WIDTH - 1.0, NoteCard::HEIGHT - 1.0), NoteCard::RADIUS,
                            NoteCard::RADIUS);
        p.fillPath(card, accent_of(colour));
        p.setPen(QPen(card_border, 1));
        p.drawPath(card);
        p.setPen(Qt::NoPen);
        p.setBrush(panel2);
        p.drawEllipse(QRectF(NoteCard::PIN_DOT));
    }
    _backgrounds.insert(key, pm);
    return pm;
}

std::unique_ptr<StyledButton> NoteCardStyle::_template(CardButtonKind kind)
{
    std::unique_ptr<StyledButton> button;
    if (kind == CardButtonKind::open) {
        button = std::make_unique<NeonButton>(nullptr, QStringLiteral("⤢"));
    } else {
        button = std::make_unique<DangerButton>(nullptr, QStringLiteral("✕"));
    }
    button->resize(NoteCard::button_rect(kind).size());
    ButtonLook& look = _looks.at(static_cast<std::size_t>(kind));
    look = {true, button->corner_radius(), button->border_width(), button->border_color()};
    return button;
}

QPixmap NoteCardStyle::button_face(const NoteColor& colour, CardButtonKind kind, bool hot)
{
    // The key is the colour's name, then o or d for the button, then h or n for hot or not;
    // leaving one out would mix up the pictures.
    const QString key =
        QString::fromLatin1(colour.name) + (kind == CardButtonKind::open ? u'o' : u'd') + (hot ? u'h' : u'n');
    const auto found = _button_faces.constFind(key);
    if (found != _button_faces.constEnd()) {
        return *found;
    }
    const std::unique_ptr<StyledButton> button = _template(kind);
    // Painted on the card's own fill, so the glyph is smoothed as it would be on the card.
    QPixmap pm(button->size() * _dpr);
    pm.setDevicePixelRatio(_dpr);
    pm.fill(accent_of(colour));
    if (hot) {
        // The button is never shown and gets no pointer events, so its hover look is called up by
        // an enter event delivered at once.
        QEnterEvent enter{QPointF(), QPointF(), QPointF()};
        QCoreApplication::sendEvent(button.get(), &enter);
    }
    {
        QPainter p(&pm);
        // Without DrawWindowBackground the accent fill stays visible around the button's shape.
        button->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    _button_faces.insert(key, pm);
    return pm;
}

void NoteCardStyle::paint_focus_ring(QPainter& p, CardButtonKind kind, const QRect& at)
{
    // The ring the painted buttons draw after keyboard navigation.
    const ButtonLook& look = _looks.at(static_cast<std::size_t>(kind));
    // look refers into _looks, so the values _template() writes show up in it; the button it
    // returns is not needed and ends at once.
    if (!look.known) {
        _template(kind);
    }
    const int bw = look.border_width;
    // With a border 2 wide, a 34 x 28 button gives a box of 32 x 26 and a ring of 28 x 22, its
    // radius capped at 13.
    const QRectF box = QRectF(at).adjusted(bw / 2.0, bw / 2.0, -bw / 2.0, -bw / 2.0);
    const qreal radius = qMin<qreal>(look.radius, qMin(box.width(), box.height()) / 2.0);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(look.border.lighter(140), 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(2, 2, -2, -2), radius, radius);
    p.restore();
}

}  // namespace pellio
