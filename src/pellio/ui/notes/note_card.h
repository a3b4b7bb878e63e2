#pragma once

#include "pellio/core/storage/rows.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QStaticText>
#include <QWidget>
#include <memory>

namespace pellio {

class StyledButton;
struct NoteColor;

// The card's preview of a note: its content without white space at the ends, cut to the first
// 220 characters followed by "…" when longer.
QString note_preview(const QString& content);

// The colours, font and card backgrounds of one render, read from THEME once and shared by every
// card it draws. A background (fill, border and pin dot) is painted once per note colour.
class NoteCardStyle {
public:
    static std::shared_ptr<NoteCardStyle> from_theme(qreal device_pixel_ratio);

    QPixmap background(const NoteColor& colour);

    QColor card_border, panel2;
    QFont preview_font;
    QString open_text, delete_text;

private:
    qreal _dpr = 1.0;
    QHash<QString, QPixmap> _backgrounds;
};

// The note's text on a card: painted once laid out, and read by screen readers as a label.
class NotePreview : public QWidget {
    Q_OBJECT
public:
    NotePreview(QWidget* parent, const QString& text, const QColor& colour, const QFont& font);
    QString text() const { return _text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _text;
    QColor _colour;
    QStaticText _layout;
};

// One note on the board: a 220 x 160 painted card with the pin dot, the preview and the "⤢" and
// "✕" buttons. Dragging it by the card, the preview or the pin dot moves it within the bounds
// measured when it was drawn; a double click outside the pin dot asks to open it.
class NoteCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int WIDTH = 220;
    static constexpr int HEIGHT = 160;
    // A card may stand out past the board's right and lower edges by the difference.
    static constexpr int CLAMP_W = 160;
    static constexpr int CLAMP_H = 140;
    static constexpr QRect PIN_DOT{10, 10, 10, 10};

    // `bounds` is the board's size (each at least 1) measured by the chunk that draws the card.
    NoteCard(QWidget* parent, std::shared_ptr<NoteCardStyle> style, const NoteRow& row, QSize bounds);

    // The place of a stored position on a board of `bounds`.
    static QPoint clamped(QPoint pos, QSize bounds);

    const NoteRow& row() const { return _row; }
    QString preview() const { return _preview->text(); }
    QSize bounds() const { return _bounds; }
    StyledButton* open_button() const { return _btn_open; }
    StyledButton* delete_button() const { return _btn_delete; }

signals:
    void open_requested();
    void delete_requested();
    // The mouse button was released after a press on the card: its place is to be stored.
    void dropped(QPoint pos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void _grab(QPoint at);

    std::shared_ptr<NoteCardStyle> _style;
    NoteRow _row;
    QSize _bounds;
    const NoteColor* _colour;
    NotePreview* _preview;
    StyledButton* _btn_open;
    StyledButton* _btn_delete;
    QPoint _grab_at;
    bool _pressed = false;
};

}  // namespace pellio
