#pragma once

#include "pellio/core/storage/rows.h"
#include "pellio/ui/notes/note_card_style.h"

#include <QAbstractButton>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStaticText>
#include <QWidget>
#include <array>
#include <memory>

namespace pellio {

class NoteCard;

// The note's text on a card, as screen readers see it: a label with the preview. The card paints
// the text itself; this widget only marks where it lies.
class NotePreview : public QWidget {
    Q_OBJECT
public:
    NotePreview(QWidget* parent, const QString& text);
    QString text() const { return _text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _text;
};

// "⤢" or "✕" on a card: a real button for the pointer, the keyboard and screen readers, whose
// looks the card paints from its cached pictures.
class NoteCardButton : public QAbstractButton {
    Q_OBJECT
public:
    NoteCardButton(NoteCard* card, CardButtonKind kind, const QString& glyph, const QString& name);
    CardButtonKind kind() const { return _kind; }
    // Under the pointer or pressed.
    bool hot() const { return (_hovered || isDown()) && isEnabled(); }
    bool shows_focus() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void _repaint_card();

    CardButtonKind _kind;
    bool _hovered = false;
};

// One note on the board: a 220 x 160 card with the pin dot, the preview and the "⤢" and "✕"
// buttons, all painted by the card. Dragging it by the card, the preview or the pin dot moves it
// within the bounds measured when it was drawn; a double click outside the pin dot asks to open it.
//
// The card paints every pixel of its rectangle, so cards under it are not repainted when it is
// added, moved or raised; its rounded corners show what lies beneath, painted by the board.
class NoteCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int WIDTH = 220;
    static constexpr int HEIGHT = 160;
    static constexpr int RADIUS = 16;
    // A card may stand out past the board's right and lower edges by the difference.
    static constexpr int CLAMP_W = 160;
    static constexpr int CLAMP_H = 140;
    static constexpr QRect PIN_DOT{10, 10, 10, 10};
    static constexpr QRect PREVIEW{14, 36, 190, HEIGHT - 36};

    // `bounds` is the board's size (each at least 1) measured by the chunk that draws the card.
    NoteCard(QWidget* parent, std::shared_ptr<NoteCardStyle> style, const NoteRow& row, QSize bounds);

    // The place of a stored position on a board of `bounds`.
    static QPoint clamped(QPoint pos, QSize bounds);
    static QRect button_rect(CardButtonKind kind);
    // The squares at the corners that the rounding (and its smoothed edge) leaves partly clear.
    static constexpr int CORNER = RADIUS + 2;
    static QRect corner_rect(int corner);

    const NoteRow& row() const { return _row; }
    QString preview() const { return _preview->text(); }
    QSize bounds() const { return _bounds; }
    // The board took the size `bounds`: the card is drawn at its stored place clamped to it (back
    // at the stored place once there is room again) and is dragged within it. Stores nothing.
    void fit_to(QSize bounds);
    QAbstractButton* open_button() const { return _btn_open; }
    QAbstractButton* delete_button() const { return _btn_delete; }

    // Paints the card's face where it meets `area` (card coordinates), the corners left clear.
    void paint_face(QPainter& p, const QRect& area) const;
    // What the board shows in corner square `corner` (0 to 3) with nothing above the card: what
    // lies beneath and the card's face. Kept until something under the corner changes.
    QPixmap corner_scene(int corner) const;
    // Drops the kept corners that meet `area` (sheet coordinates).
    void forget_corners(const QRect& area) const;

signals:
    void open_requested();
    void delete_requested();
    // The mouse button was released after a press on the card: its place is to be stored.
    void dropped(QPoint pos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void _grab(QPoint at);
    void _paint_button(QPainter& p, const NoteCardButton* button, const QRect& area) const;
    friend class NoteCardButton;
    // The card's own looks changed in `area` (card coordinates).
    void _face_changed(const QRect& area);

    std::shared_ptr<NoteCardStyle> _style;
    NoteRow _row;
    QSize _bounds;
    // Where the card was stored: its row's place, then wherever it was last dropped.
    QPoint _home;
    const NoteColor* _colour;
    QColor _text_colour;
    QStaticText _text;
    NotePreview* _preview;
    NoteCardButton* _btn_open;
    NoteCardButton* _btn_delete;
    QPoint _grab_at;
    bool _pressed = false;
    mutable std::array<QPixmap, 4> _corner_scenes;
};

}  // namespace pellio
