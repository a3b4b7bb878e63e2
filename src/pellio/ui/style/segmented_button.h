#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>
#include <vector>

class QPushButton;

namespace pellio {

struct SegmentedColors {
    QColor fill, selected, selected_hover, unselected, unselected_hover, text;
};

// A row of exclusive segments, one per value; exactly one is chosen.
class SegmentedButton : public QWidget {
    Q_OBJECT
public:
    SegmentedButton(QWidget* parent, const QStringList& values, const SegmentedColors& colors);

    QString value() const { return _value; }
    // Chooses a value without announcing it; unknown values are ignored.
    void set_value(const QString& value);
    QPushButton* segment(const QString& value) const;

signals:
    // After every press of a segment (mouse, keyboard or assistive tool), also of the one
    // already chosen.
    void chosen(const QString& value);

private:
    void _pressed(const QString& value);

    QStringList _values;
    std::vector<QPushButton*> _buttons;
    QString _value;
};

}  // namespace pellio
