#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>
#include <optional>

namespace pellio {

// Looks of a painted button. Options left empty take the button class's defaults.
struct ButtonOptions {
    std::optional<int> corner_radius;
    std::optional<QColor> fg_color;  // fill
    std::optional<QColor> hover_color;
    std::optional<int> border_width;
    std::optional<QColor> border_color;
    std::optional<QColor> text_color;
};

// A rounded button that paints itself: fill, hover fill, border, text and an optional picture
// left of the text. Cheaper than a style sheet per button.
class StyledButton : public QAbstractButton {
    Q_OBJECT
public:
    StyledButton(QWidget* parent, const QString& text, const ButtonOptions& resolved);

    // Changes the given options; the others stay.
    void configure(const ButtonOptions& options);
    void set_picture(const QPixmap& picture)
    {
        _picture = picture;
        update();
    }
    void set_content_alignment(Qt::Alignment alignment)
    {
        _alignment = alignment;
        update();
    }

    int corner_radius() const { return _options.corner_radius.value_or(0); }
    QColor fill_color() const { return _options.fg_color.value_or(QColor()); }
    QColor hover_color() const { return _options.hover_color.value_or(QColor()); }
    int border_width() const { return _options.border_width.value_or(0); }
    QColor border_color() const { return _options.border_color.value_or(QColor()); }
    QColor text_color() const { return _options.text_color.value_or(QColor()); }
    bool hovered() const { return _hovered; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    ButtonOptions _options;
    QPixmap _picture;
    Qt::Alignment _alignment = Qt::AlignCenter;
    bool _hovered = false;
};

// The ordinary action button: radius 12, fill panel2, hover, border card_border, text colour text.
class NeonButton : public StyledButton {
    Q_OBJECT
public:
    explicit NeonButton(QWidget* parent, const QString& text = QString(), const ButtonOptions& options = {});
};

// The destructive action button in the danger_btn_ colours.
class DangerButton : public StyledButton {
    Q_OBJECT
public:
    explicit DangerButton(QWidget* parent, const QString& text = QString(),
                          const ButtonOptions& options = {});
};

}  // namespace pellio
