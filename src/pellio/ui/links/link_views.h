#pragma once

#include "pellio/core/storage/rows.h"
#include "pellio/ui/style/styled_button.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QSet>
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
    // The whole placeholder tile (rounded square, border and symbol), painted once per render so
    // that a cell only copies it.
    QPixmap placeholder_tile;
    QPixmap icon_open, icon_edit, icon_delete;
    QString open_text, edit_text, delete_text;
    // The links a check found broken: their cells and rows carry a mark, and say so.
    std::shared_ptr<const QSet<qint64>> broken;
    QString broken_text;
    LinkActions* actions = nullptr;

    static std::shared_ptr<LinkViewStyle> from_theme(LinkActions* actions, qreal device_pixel_ratio);
};

// One of the List view's icons ("open", "edit", anything else: "delete") drawn on a transparent
// size x size canvas in `colour`.
QImage draw_action_icon(const QString& kind, int size, const QColor& colour);

// The caption lines of a title wrapped at `width` pixels, at word boundaries where it can.
QStringList wrap_caption(const QString& text, const QFont& font, int width);

// What a Desktop cell and a List row share: the link it is bound to, named for assistive tools,
// and the keys that act on it (Enter opens, F2 edits, Delete asks). The views keep these only for
// the links in sight and bind one to another link as the user scrolls.
class LinkItem : public QWidget {
    Q_OBJECT
public:
    int index() const { return _index; }
    qint64 link_id() const { return _id; }
    QString title() const { return _title; }
    // Whether the bound link carries the broken mark.
    bool marked_broken() const;

signals:
    void focused(int index);

protected:
    LinkItem(QWidget* parent, std::shared_ptr<const LinkViewStyle> style);

    void _bind_link(int index, const LinkRow& row, const QString& description);
    void _unbind_link();
    // Opens the bound link the way this view does.
    virtual void _open() = 0;

    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    std::shared_ptr<const LinkViewStyle> _style;
    int _index = -1;
    qint64 _id = 0;
    QString _title;
};

// A Desktop cell: the 56-pixel thumbnail or the placeholder tile, and the caption below it. All
// painted by one widget; the "🔗" symbol of the tile takes no click. The view keeps cells only for
// the links in sight and binds a cell to another link as the user scrolls.
class LinkCell : public LinkItem {
    Q_OBJECT
public:
    static constexpr int ICON = 56;
    static constexpr int ICON_GAP = 6;
    static constexpr int CAPTION_WRAP = 110;

    LinkCell(QWidget* parent, std::shared_ptr<const LinkViewStyle> style);

    // The size a cell of this title takes: the icon over the caption wrapped at CAPTION_WRAP.
    static QSize size_for(const QString& title, const LinkViewStyle& style);

    void bind(int index, std::shared_ptr<const LinkViewStyle> style, const LinkRow& row,
              std::optional<QPixmap> thumbnail);
    void unbind();

    QString url() const { return _url; }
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
    void _open() override;

private:
    QString _url;
    QStringList _lines;
    std::optional<QPixmap> _thumb;
};

// A List row: a rounded card with the title, the meta line and three action buttons. Enter opens
// the link, F2 edits it and Delete asks to delete it.
class LinkListRow : public LinkItem {
    Q_OBJECT
public:
    static constexpr QStringView SEPARATOR = u"  \u2022  ";

    LinkListRow(QWidget* parent, std::shared_ptr<const LinkViewStyle> style);

    void bind(int index, std::shared_ptr<const LinkViewStyle> style, const LinkRow& row);
    void unbind();

    QString meta() const { return _meta; }

    StyledButton* btn_open() const { return _btn_open; }
    StyledButton* btn_edit() const { return _btn_edit; }
    StyledButton* btn_delete() const { return _btn_delete; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void _open() override;

private:
    void _restyle();

    QString _meta;
    StyledButton* _btn_open;
    StyledButton* _btn_edit;
    StyledButton* _btn_delete;
};

}  // namespace pellio
