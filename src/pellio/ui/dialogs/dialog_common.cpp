/*
 * Builds the shared look of the dialogs: window set-up, heading, panel, captions and input
 * controls, with colours taken from THEME. A dialog calls prepare_dialog() on itself first, then
 * creates its controls through the other functions and places them in its own layouts. Each
 * control is created as a child of the given parent, so Qt destroys it together with that parent.
 * Colours are read once, when a control is built, and are not looked up again later.
 */
#include "pellio/ui/dialogs/dialog_common.h"

#include "pellio/core/foundation/ignore_failure.h"
#include "pellio/core/foundation/seam.h"
#include "pellio/ui/images/app_icons.h"
#include "pellio/ui/style/metrics.h"
#include "pellio/ui/style/rounded_frame.h"
#include "pellio/ui/style/text_style.h"
#include "pellio/ui/style/theme.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace pellio {

namespace {

// The style sheet colours the arrow button but leaves it empty; the chevron is drawn here in the
// text colour so that it follows the palette without an image file.
class OptionMenu : public QComboBox {
public:
    OptionMenu(QWidget* parent, const QColor& arrow) : QComboBox(parent), _arrow(arrow) {}

protected:
    // The base class paints the whole control first, so the chevron drawn afterwards lies on top
    // of the styled arrow button instead of being covered by it.
    void paintEvent(QPaintEvent* event) override
    {
        QComboBox::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(_arrow, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The drop-down area is 26 px wide in styled_option_menu(), so 13 px from the right edge
        // is its middle. In a 200 x 36 control the centre is (187, 18) and the line runs (183,
        // 16), (187, 20), (191, 16). Change this offset together with the width in the style
        // sheet.
        const QPointF c(width() - 13.0, height() / 2.0);
        const QPointF chevron[] = {c + QPointF(-4, -2), c + QPointF(0, 2), c + QPointF(4, -2)};
        p.drawPolyline(chevron, 3);
    }

private:
    QColor _arrow;
};

}  // namespace

// The dialog must have been created with new, because finished() leads to deleteLater(). After
// that signal, code that still holds the pointer may not use it once control is back in the event
// loop.
void prepare_dialog(QDialog* dialog, const QString& title, int width, int height)
{
    // A window without its icon is still usable.
    ignore_failure([dialog] { apply_window_icon(dialog); });
    dialog->setWindowTitle(title);
    dialog->setWindowModality(Qt::WindowModal);
    // This is a starting size: a caller may set a larger fixed size once its form is built, as
    // LinkDialogBase::_fit_to_contents() does.
    dialog->setFixedSize(width, height);
    dialog->setSizeGripEnabled(false);
    dialog->setAutoFillBackground(true);
    QPalette pal = dialog->palette();
    pal.setColor(QPalette::Window, THEME.color(ColorRole::bg));
    dialog->setPalette(pal);
    // Every way out (save, Cancel, Escape, the close button) ends in finished().
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
}

QLabel* dialog_heading(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("heading"));
    label->setFont(ui_font(18, true));
    label->setAlignment(Qt::AlignCenter);
    set_text_color(label, THEME.color(ColorRole::text));
    return label;
}

RoundedFrame* dialog_panel(QWidget* parent, int radius)
{
    return new RoundedFrame(parent, THEME.color(ColorRole::panel), radius,
                            THEME.color(ColorRole::card_border), 1);
}

QLabel* field_caption(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setFont(ui_font(BODY_FONT_PX));
    set_text_color(label, THEME.color(ColorRole::muted));
    return label;
}

QLineEdit* styled_entry(QWidget* parent, const QString& placeholder, const QString& accessible_name)
{
    auto* entry = new QLineEdit(parent);
    entry->setPlaceholderText(placeholder);
    entry->setAccessibleName(accessible_name);
    entry->setFont(ui_font(BODY_FONT_PX));
    entry->setFixedHeight(CONTROL_HEIGHT);
    // The three colours fill %1, %2 and %3 in the order background, text, border.
    entry->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3;"
                       " border-radius: 6px; padding: 0 8px; }")
            .arg(THEME[ColorRole::panel2], THEME[ColorRole::text], THEME[ColorRole::card_border]));
    // The placeholder colour comes from the palette, not from the style sheet.
    QPalette pal = entry->palette();
    pal.setColor(QPalette::PlaceholderText, THEME.color(ColorRole::muted));
    entry->setPalette(pal);
    return entry;
}

QComboBox* styled_option_menu(QWidget* parent)
{
    auto* menu = new OptionMenu(parent, THEME.color(ColorRole::text));
    menu->setFont(ui_font(BODY_FONT_PX));
    menu->setFixedHeight(CONTROL_HEIGHT);
    const QString panel2 = THEME[ColorRole::panel2];
    const QString text = THEME[ColorRole::text];
    const QString hover = THEME[ColorRole::hover];
    // A numbered marker is replaced wherever it occurs, so %1 colours the box, its hover state,
    // the arrow button and the list alike. Only the arrow button and the selected list line change
    // to the hover colour %3.
    menu->setStyleSheet(
        QStringLiteral("QComboBox { background: %1; color: %2; border: none; border-radius: 6px;"
                       " padding: 0 8px; }"
                       "QComboBox:hover { background: %1; }"
                       "QComboBox::drop-down { background: %1; width: 26px; border: none;"
                       " border-top-right-radius: 6px; border-bottom-right-radius: 6px; }"
                       "QComboBox::drop-down:hover { background: %3; }"
                       "QComboBox QAbstractItemView { background: %1; color: %2; border: none;"
                       " outline: 0; selection-background-color: %3; selection-color: %2; }")
            .arg(panel2, text, hover));
    return menu;
}

}  // namespace pellio
