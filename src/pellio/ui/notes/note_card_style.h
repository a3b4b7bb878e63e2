#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QString>
#include <array>
#include <memory>

namespace pellio {

class StyledButton;
struct NoteColor;

// The card's preview of a note: its content without white space at the ends, cut to the first
// 220 characters followed by "…" when longer.
QString note_preview(const QString& content);

// The two buttons of a card, right to left from its top right corner: "✕", then "⤢".
enum class CardButtonKind { open, remove };

// The colours, font and pictures of one render, read from THEME once and shared by every card it
// draws. A card's background (fill, border and pin dot) and each look of its buttons are painted
// once per note colour; a card then costs a few pixmap copies and its text.
class NoteCardStyle {
public:
    static std::shared_ptr<NoteCardStyle> from_theme(qreal device_pixel_ratio);
    ~NoteCardStyle();

    QPixmap background(const NoteColor& colour);
    // The button as the ordinary painted button draws it on the card's fill; `hot` under the
    // pointer or pressed.
    QPixmap button_face(const NoteColor& colour, CardButtonKind kind, bool hot);
    // The dotted ring a button shows when reached by keyboard.
    void paint_focus_ring(class QPainter& p, CardButtonKind kind, const QRect& at);

    QColor card_border, panel2;
    QFont preview_font;
    QString open_text, delete_text;

private:
    // What the focus ring needs of a button's looks.
    struct ButtonLook {
        bool known = false;
        int radius = 0;
        int border_width = 0;
        QColor border;
    };
    // A button of that kind, never shown, that paints the looks the cards copy. It lives only while
    // it paints: a window left over would be one more top-level widget of the program.
    std::unique_ptr<StyledButton> _template(CardButtonKind kind);

    qreal _dpr = 1.0;
    QHash<QString, QPixmap> _backgrounds;
    QHash<QString, QPixmap> _button_faces;
    std::array<ButtonLook, 2> _looks;
};

}  // namespace pellio
