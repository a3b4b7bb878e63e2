#pragma once

#include <QColor>
#include <QFrame>

namespace pellio {

// A frame that paints a rounded rectangle with the fill, border and radius it was built with.
class RoundedFrame : public QFrame {
    Q_OBJECT
public:
    RoundedFrame(QWidget* parent, const QColor& fill, int radius = 0, const QColor& border = QColor(),
                 int border_width = 0);

    void set_fill(const QColor& fill)
    {
        _fill = fill;
        update();
    }
    QColor fill() const { return _fill; }
    QColor border() const { return _border; }
    int radius() const { return _radius; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _fill;
    int _radius;
    QColor _border;
    int _border_width;
};

}  // namespace pellio
