/*
 * Builds a row of checkable buttons that act as one choice. A press toggles a button, which leads
 * through _pressed() to set_value(), where the stored value and every button's checked state are
 * brought into line, and then to the chosen signal. Calling set_value() directly takes the same
 * path without the signal.
 */
#include "pellio/ui/style/segmented_button.h"

#include "pellio/ui/style/metrics.h"
#include "pellio/ui/style/text_style.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>

namespace pellio {

SegmentedButton::SegmentedButton(QWidget* parent, const QStringList& values, const SegmentedColors& c)
    : QWidget(parent), _values(values)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < values.size(); ++i) {
        auto* b = new QPushButton(values[i], this);
        b->setObjectName(QStringLiteral("segment_") + values[i]);
        b->setCheckable(true);
        b->setFont(ui_font(BODY_FONT_PX));
        b->setCursor(Qt::PointingHandCursor);
        b->setFixedHeight(CONTROL_HEIGHT);
        const bool first = i == 0;
        const bool last = i == values.size() - 1;
        // Only the outer corners are round: of three segments the first gets 6 px on its left, the
        // last 6 px on its right and the middle one none. A single segment is both first and last,
        // so all four are round.
        const QString radius = QStringLiteral(
                                   "border-top-left-radius:%1px;border-bottom-left-radius:%1px;"
                                   "border-top-right-radius:%2px;border-bottom-right-radius:%2px;")
                                   .arg(first ? 6 : 0)
                                   .arg(last ? 6 : 0);
        // name() gives #rrggbb, so any alpha in the colours is dropped.
        b->setStyleSheet(
            QStringLiteral("QPushButton{background:%1;color:%2;border:3px solid %3;padding:0 12px;%4}"
                           "QPushButton:hover{background:%5;}"
                           "QPushButton:checked{background:%6;}"
                           "QPushButton:checked:hover{background:%7;}")
                .arg(c.unselected.name(), c.text.name(), c.fill.name(), radius, c.unselected_hover.name(),
                     c.selected.name(), c.selected_hover.name()));
        row->addWidget(b);
        _buttons.push_back(b);
        // Every way of pressing a segment toggles it: the mouse, the space key and an assistive
        // tool's "toggle" action alike. So the choice follows the toggle, not the click.
        const QString& value = values[i];
        // The lambda keeps its own copy of the value, so it does not depend on the caller's list
        // after construction.
        connect(b, &QPushButton::toggled, this, [this, value](bool) { _pressed(value); });
    }
    if (!values.isEmpty()) {
        // The first value starts out chosen, and no signal is sent for it. With an empty list the
        // value stays empty.
        set_value(values.first());
    }
}

void SegmentedButton::set_value(const QString& value)
{
    // Values should be distinct: of two equal ones the first is found, so pressing the second
    // would check the first.
    const qsizetype i = _values.indexOf(value);
    if (i < 0) {
        return;
    }
    _value = value;
    for (std::size_t k = 0; k < _buttons.size(); ++k) {
        // Without the blocker, setChecked() would emit toggled and re-enter _pressed() with the
        // value of a button that is just being unchecked, making that one the choice.
        const QSignalBlocker quiet(_buttons[k]);
        _buttons[k]->setChecked(static_cast<qsizetype>(k) == i);
    }
}

void SegmentedButton::_pressed(const QString& value)
{
    // Pressing the chosen segment unchecks it; it stays chosen, as pressing it again means.
    set_value(value);
    // Sent after the state is updated, so a slot that reads value() gets the new choice.
    emit chosen(value);
}

QPushButton* SegmentedButton::segment(const QString& value) const
{
    const qsizetype i = _values.indexOf(value);
    return i < 0 ? nullptr : _buttons[static_cast<std::size_t>(i)];
}

}  // namespace pellio
