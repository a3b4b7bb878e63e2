#pragma once

#include <QLayout>
#include <vector>

namespace pellio {

// A page header: the title at the left and the controls packed from the right edge, on one row
// when all of it fits. In a narrower header the title keeps the first row together with the last
// control (the primary action), and the other controls follow on rows of their own, right-aligned,
// wrapping again when one row cannot hold them. The title always gets its full width and no two
// items overlap; the header grows in height instead.
class HeaderLayout : public QLayout {
public:
    explicit HeaderLayout(QWidget* parent);
    ~HeaderLayout() override;

    // Least room between the title and the controls on a shared row.
    static constexpr int TITLE_GAP = 20;
    static constexpr int ROW_SPACING = 8;

    void set_title(QWidget* title);
    // Controls in reading order, from left to right; `gap_before` is the room left of the control
    // when a row holds it after another control.
    void add_control(QWidget* control, int gap_before);

    // Rows used by the latest layout.
    int row_count() const { return _rows; }

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

private:
    struct Entry {
        QLayoutItem* item;
        int gap_before;
    };

    // Lays the items out in `rect` (or only measures when `apply` is false) and returns the height
    // used, margins included.
    int _arrange(const QRect& rect, bool apply) const;

    QLayoutItem* _title = nullptr;
    std::vector<Entry> _controls;
    mutable int _rows = 0;
};

}  // namespace pellio
