#pragma once

#include "pellio/core/storage/rows.h"
#include "pellio/ui/style/styled_button.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class QLabel;

namespace pellio {

// What the cells and rows ask of the page that drew them.
class LinkActions {
public:
    virtual ~LinkActions() = default;
    // Left click on a Desktop cell: opens the URL the cell was drawn with.
    virtual void _open_cell_url(const QString& url) = 0;
    virtual void _show_link_menu(const QPoint& global_pos, qint64 link_id) = 0;
    virtual void _open_link(qint64 link_id) = 0;
    virtual void _edit_link(qint64 link_id) = 0;
    virtual void _delete_link(qint64 link_id) = 0;
};

// Colours, fonts and shared pictures of one render, read from THEME once and shared by every cell
// and row it draws, so a later palette change leaves them as they were built.
struct LinkViewStyle {
    QColor panel2, card_border, text, muted;
    QColor hover, danger_fg, danger_hover, danger_border;
    QFont title_font, meta_font, caption_font;
    int title_height = 0, meta_height = 0, caption_line_height = 0;
    int list_row_height = 0;
    QPixmap placeholder_symbol;
    QPixmap icon_open, icon_edit, icon_delete;
    QString open_text, edit_text, delete_text;
    LinkActions* actions = nullptr;

    static std::shared_ptr<LinkViewStyle> from_theme(LinkActions* actions, qreal device_pixel_ratio);
};

// One of the List view's icons ("open", "edit", anything else: "delete") drawn on a transparent
// size x size canvas in `colour`.
QImage draw_action_icon(const QString& kind, int size, const QColor& colour);

// The caption lines of a title wrapped at `width` pixels, at word boundaries where it can.
QStringList wrap_caption(const QString& text, const QFont& font, int width);

// A Desktop cell: the 56-pixel thumbnail or the placeholder tile, and the caption below it. All
// painted by one widget; the "🔗" symbol of the tile takes no click.
class LinkCell : public QWidget {
    Q_OBJECT
public:
    static constexpr int ICON = 56;
    static constexpr int ICON_GAP = 6;
    static constexpr int CAPTION_WRAP = 110;

    LinkCell(QWidget* parent, std::shared_ptr<const LinkViewStyle> style, const LinkRow& row,
             std::optional<QPixmap> thumbnail);

    qint64 link_id() const { return _id; }
    QString url() const { return _url; }
    QString title() const { return _title; }
    QStringList caption_lines() const { return _lines; }
    bool has_thumbnail() const { return _thumb.has_value(); }
    QRect icon_rect() const;
    // Where the "🔗" of the placeholder tile sits; empty when the cell shows a thumbnail.
    QRect symbol_rect() const;
    QRect caption_rect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::shared_ptr<const LinkViewStyle> _style;
    qint64 _id;
    QString _title;
    QString _url;
    QStringList _lines;
    int _caption_width = 0;
    std::optional<QPixmap> _thumb;
};

// A List row: a rounded card with the title, the meta line and three action buttons.
class LinkListRow : public QWidget {
    Q_OBJECT
public:
    static constexpr QStringView SEPARATOR = u"  \u2022  ";

    LinkListRow(QWidget* parent, std::shared_ptr<const LinkViewStyle> style, const LinkRow& row);

    qint64 link_id() const { return _id; }
    QString title() const { return _title; }
    QString meta() const { return _meta; }

    StyledButton* btn_open;
    StyledButton* btn_edit;
    StyledButton* btn_delete;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::shared_ptr<const LinkViewStyle> _style;
    qint64 _id;
    QString _title;
    QString _meta;
};

// The content of the page's scroll area. Cells and rows go into a few band widgets by their index,
// at places computed from the index (and, on the Desktop, the heights of the lines above): there is
// no layout manager, so placing a chunk never moves or re-checks what is already drawn.
class LinkCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr int COLUMNS = 6;
    static constexpr int CELL_PAD = 10;
    static constexpr int LINES_PER_BAND = 20;
    static constexpr int ROWS_PER_BAND = 100;
    static constexpr int ROW_PAD = 6;

    explicit LinkCanvas(QWidget* parent);

    // The empty-state message, 30 pixels from the top, centred across the width.
    QLabel* show_message(const QString& text, const QColor& colour);
    QLabel* message() const { return _message; }

    // The band a Desktop cell or List row of this index belongs in (its parent).
    QWidget* desktop_band(int index);
    QWidget* list_band(int index, int row_height);
    void place_desktop_cell(int index, LinkCell* cell);
    void place_list_row(int index, LinkListRow* row);

    const std::vector<LinkCell*>& cells() const { return _cells; }
    const std::vector<LinkListRow*>& rows() const { return _rows; }
    int band_count() const { return static_cast<int>(_bands.size()); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    double column_width() const;
    int cell_x(int index, const LinkCell* cell) const;
    void grow_to(int height);

    QLabel* _message = nullptr;
    std::vector<QWidget*> _bands;
    std::vector<int> _line_top;
    std::vector<int> _line_height;
    std::vector<LinkCell*> _cells;
    std::vector<LinkListRow*> _rows;
    int _row_height = 0;
    int _laid_out_width = -1;
};

}  // namespace pellio
