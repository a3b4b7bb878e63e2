#pragma once

#include <QColor>
#include <QWidget>
#include <vector>

class QLabel;
class QPainter;

namespace pellio {

class NoteCard;

// The cork board: a rounded painted surface without a layout manager. Cards and the empty-state
// text sit on a transparent sheet that covers it; clearing the board swaps the sheet, so the old
// cards go in one step once control is back in the event loop, whatever their number. The board
// paints its whole rectangle, the `surround` colour outside its rounded corners included.
class NoteBoard : public QWidget {
    Q_OBJECT
public:
    static constexpr int RADIUS = 16;

    NoteBoard(QWidget* parent, const QColor& fill, const QColor& surround);

    // The board a card lies on, if any.
    static NoteBoard* of(const QWidget* card);

    QColor fill() const { return _fill; }
    // Takes every card and the message off the board.
    void clear();
    // The parent of the cards of the current render.
    QWidget* sheet();
    void add_card(NoteCard* card);
    const std::vector<NoteCard*>& cards() const { return _cards; }
    // A text centred on the board, kept centred when the board is resized.
    QLabel* show_message(const QString& text, const QColor& colour);
    QLabel* message() const { return _message; }
    // Paints what lies beneath `card` in `area` (card coordinates): the cork and every card below it
    // there, bottom to top.
    void paint_beneath(QPainter& p, const NoteCard* card, const QRect& area) const;
    // Something at `card`'s level changed in `area` (sheet coordinates): the corners kept by that
    // card and by the cards above it there are painted anew.
    void scene_changed(const NoteCard* card, const QRect& area) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _centre_message();
    // The board's own surface over `area` (board coordinates).
    void _paint_backdrop(QPainter& p, const QRect& area) const;

    QColor _fill;
    QColor _surround;
    QWidget* _sheet = nullptr;
    QLabel* _message = nullptr;
    std::vector<NoteCard*> _cards;
};

}  // namespace pellio
