#include "pellio/ui/notes/note_card.h"

#include "pellio/core/foundation/i18n.h"
#include "pellio/core/notes/note_colors.h"
#include "pellio/ui/style/styled_button.h"
#include "pellio/ui/style/text_style.h"
#include "pellio/ui/style/theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <mutex>

namespace pellio {

namespace {

constexpr int PREVIEW_LIMIT = 220;
constexpr int PREVIEW_X = 14;
constexpr int PREVIEW_Y = 36;
constexpr int PREVIEW_WRAP = 190;
constexpr int BUTTON_W = 34;
constexpr int BUTTON_H = 28;
constexpr int BUTTON_MARGIN = 8;
constexpr int BUTTON_GAP = 6;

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

QString note_preview(const QString& content)
{
    QString text = content.trimmed();
    // Counted in characters, so a cut never splits a surrogate pair.
    qsizetype at = 0;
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
    style->_dpr = device_pixel_ratio > 0 ? device_pixel_ratio : 1.0;
    style->card_border = THEME.color(ColorRole::card_border);
    style->panel2 = THEME.color(ColorRole::panel2);
    style->preview_font = ui_font(13);
    style->open_text = t(QStringLiteral("open_note"));
    style->delete_text = t(QStringLiteral("delete_note"));
    return style;
}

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
        card.addRoundedRect(QRectF(0.5, 0.5, NoteCard::WIDTH - 1.0, NoteCard::HEIGHT - 1.0), 16, 16);
        p.fillPath(card, QColor::fromString(QLatin1StringView(colour.accent)));
        p.setPen(QPen(card_border, 1));
        p.drawPath(card);
        p.setPen(Qt::NoPen);
        p.setBrush(panel2);
        p.drawEllipse(QRectF(NoteCard::PIN_DOT));
    }
    _backgrounds.insert(key, pm);
    return pm;
}

NotePreview::NotePreview(QWidget* parent, const QString& text, const QColor& colour, const QFont& font)
    : QWidget(parent), _text(text), _colour(colour)
{
    static std::once_flag factory_installed;
    std::call_once(factory_installed, [] { QAccessible::installFactory(preview_accessible); });
    setObjectName(QStringLiteral("preview"));
    setAccessibleName(text);
    setFont(font);
    // Presses fall through to the card, which drags and opens the note.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    _layout.setTextFormat(Qt::PlainText);
    _layout.setTextWidth(PREVIEW_WRAP);
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    _layout.setTextOption(option);
    _layout.setPerformanceHint(QStaticText::AggressiveCaching);
    // Line breaks of the note are kept as line breaks on the card.
    QString shown = text;
    shown.replace(u'\n', QChar::LineSeparator);
    _layout.setText(shown);
}

void NotePreview::paintEvent(QPaintEvent*)
{
    if (_text.isEmpty()) {
        return;
    }
    QPainter p(this);
    p.setFont(font());
    p.setPen(_colour);
    p.drawStaticText(0, 0, _layout);
}

NoteCard::NoteCard(QWidget* parent, std::shared_ptr<NoteCardStyle> style, const NoteRow& row, QSize bounds)
    : QWidget(parent),
      _style(std::move(style)),
      _row(row),
      _bounds(std::max(1, bounds.width()), std::max(1, bounds.height())),
      _colour(&note_color(row.color))
{
    setObjectName(QStringLiteral("note_card"));
    setFixedSize(WIDTH, HEIGHT);
    const QString text = note_preview(row.content);
    setAccessibleName(text);

    _preview =
        new NotePreview(this, text, QColor::fromString(QLatin1StringView(_colour->fg)), _style->preview_font);
    _preview->setGeometry(PREVIEW_X, PREVIEW_Y, PREVIEW_WRAP, HEIGHT - PREVIEW_Y);

    // Right to left from the top right corner: "✕", then "⤢".
    const int delete_x = WIDTH - BUTTON_MARGIN - BUTTON_W;
    _btn_delete = new DangerButton(this, QStringLiteral("✕"));
    _btn_delete->setObjectName(QStringLiteral("btn_delete_note"));
    _btn_delete->setGeometry(delete_x, BUTTON_MARGIN, BUTTON_W, BUTTON_H);
    _btn_delete->setAccessibleName(_style->delete_text);
    _btn_delete->setToolTip(_style->delete_text);
    _btn_delete->setCursor(Qt::PointingHandCursor);
    _btn_open = new NeonButton(this, QStringLiteral("⤢"));
    _btn_open->setObjectName(QStringLiteral("btn_open_note"));
    _btn_open->setGeometry(delete_x - BUTTON_GAP - BUTTON_W, BUTTON_MARGIN, BUTTON_W, BUTTON_H);
    _btn_open->setAccessibleName(_style->open_text);
    _btn_open->setToolTip(_style->open_text);
    _btn_open->setCursor(Qt::PointingHandCursor);
    // Keyboard order follows reading order: open, then delete.
    setTabOrder(_btn_open, _btn_delete);

    connect(_btn_open, &QAbstractButton::clicked, this, &NoteCard::open_requested);
    connect(_btn_delete, &QAbstractButton::clicked, this, &NoteCard::delete_requested);
}

QPoint NoteCard::clamped(QPoint pos, QSize bounds)
{
    const int bw = std::max(1, bounds.width());
    const int bh = std::max(1, bounds.height());
    return {std::max(0, std::min(pos.x(), bw - CLAMP_W)), std::max(0, std::min(pos.y(), bh - CLAMP_H))};
}

void NoteCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, _style->background(*_colour));
}

void NoteCard::_grab(QPoint at)
{
    _grab_at = at;
    _pressed = true;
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
    _pressed = false;
    emit dropped(pos());
}

void NoteCard::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    _grab(at);
    if (!PIN_DOT.contains(at)) {
        emit open_requested();
    }
}

}  // namespace pellio
