// The sidebar of the main window: logo, title, navigation, footer and the collapse toggle.
#include "pellio/ui/shell/app.h"

#include "pellio/core/foundation/constants.h"
#include "pellio/core/foundation/i18n.h"
#include "pellio/core/foundation/seam.h"
#include "pellio/ui/images/app_icons.h"
#include "pellio/ui/style/metrics.h"
#include "pellio/ui/style/rounded_frame.h"
#include "pellio/ui/style/styled_button.h"
#include "pellio/ui/style/text_style.h"
#include "pellio/ui/style/theme.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

namespace pellio {

namespace {

constexpr int EXPANDED_WIDTH = App::SIDEBAR_WIDTH;
constexpr int COLLAPSED_WIDTH = App::SIDEBAR_COLLAPSED_WIDTH;

// A label that opens a web address on a left click.
class LinkLabel : public QLabel {
public:
    LinkLabel(const QString& text, QString url, QWidget* parent) : QLabel(text, parent), _url(std::move(url))
    {
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A release outside the label opens nothing, so a press can be taken back by dragging off
        // before letting go.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            seam().open_url(_url);
        }
        QLabel::mouseReleaseEvent(event);
    }

private:
    QString _url;
};

}  // namespace

// Coordinates below are in units of the s x s icon; the painter's scale turns them into pixels.
// With s = 24 and scale 1.5 the picture is 36 x 36 pixels, while the drawing still counts to 24.
QImage draw_sidebar_icon(const QString& kind, int s, const QColor& colour, qreal scale)
{
    QImage img(QSize(s, s) * scale, QImage::Format_RGBA8888);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.scale(scale, scale);
    // The line width grows with the icon but stays at 2 or more: 24 / 9 gives 2, 36 / 9 gives 4.
    const int w = std::max(2, s / 9);
    p.setPen(QPen(colour, w, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);

    // Boxes include their right and bottom pixels; outlines stay inside them.
    auto inside = [w](int l, int t, int r, int b) {
        // A pen is centred on its path, so the path is drawn in by half the line width. With w =
        // 2, inside(4, 4, 20, 20) gives a 15 x 15 rectangle at 5, 5, and its outline fills pixels
        // 4 to 20.
        const qreal h = w / 2.0;
        return QRectF(l + h, t + h, (r - l + 1) - w, (b - t + 1) - w);
    };
    auto ellipse = [&](int l, int t, int r, int b) { p.drawEllipse(inside(l, t, r, b)); };
    auto rounded = [&](int l, int t, int r, int b, int radius) {
        // The radius is meant for the outer edge. The path runs half a line width further in and
        // needs a radius smaller by as much, but not below 0.
        const qreal rr = std::max(0.0, radius - w / 2.0);
        p.drawRoundedRect(inside(l, t, r, b), rr, rr);
    };
    // Lines run through the centres of their end pixels.
    auto line = [&](int x1, int y1, int x2, int y2) {
        p.drawLine(QPointF(x1 + 0.5, y1 + 0.5), QPointF(x2 + 0.5, y2 + 0.5));
    };

    if (kind == QLatin1StringView("link")) {
        // At s = 24, r is 6 and cy 12: the rings span 2 to 14 and 10 to 22, so they overlap, and
        // the bar runs from 10 to 14 across the overlap.
        const int r = s / 4;
        const int cy = s / 2;
        ellipse(2, cy - r, 2 + 2 * r, cy + r);
        ellipse(s - 2 - 2 * r, cy - r, s - 2, cy + r);
        line(2 + r + 2, cy, s - 2 - r - 2, cy);
    } else if (kind == QLatin1StringView("categories")) {
        const int pad = s / 6;
        const int y1 = pad + 2;
        const int h = std::max(3, s / 8);
        // The lower limit of h + 2 keeps a free pixel row between the bars. At s = 24, h is 3 and
        // gap 5, so the bars fill rows 6 to 9, 11 to 14 and 16 to 19.
        const int gap = std::max(h + 2, s / 5);
        for (int k = 0; k < 3; ++k) {
            const int y = y1 + k * gap;
            rounded(pad, y, s - pad, y + h, std::max(2, s / 10));
        }
    } else if (kind == QLatin1StringView("note")) {
        const int pad = s / 6;
        rounded(pad, pad, s - pad, s - pad, std::max(4, s / 6));
        // The three lines form a triangle in the top right corner. At s = 24 its corners are (14,
        // 4), (20, 10) and (14, 10), inside a box from 4 to 20.
        const int fold = s / 4;
        line(s - pad - fold, pad, s - pad, pad + fold);
        line(s - pad - fold, pad, s - pad - fold, pad + fold);
        line(s - pad - fold, pad + fold, s - pad, pad + fold);
    } else {
        const int cx = s / 2;
        const int cy = s / 2;
        const int r = s / 4;
        ellipse(cx - r, cy - r, cx + r, cy + r);
        const int ray_end = r + s / 6;  // whole pixels, as the table draws it
        for (const int degrees : {0, 45, 90, 135}) {
            // At s = 24 the 45 degree ray goes from 12 + trunc(8 * 0.707) = 17 to 12 + trunc(10 *
            // 0.707) = 19 on both axes. As y grows downwards, that is the lower right. Cutting
            // towards zero keeps the offsets to the left and right equal in size.
            const double a = degrees * M_PI / 180.0;
            const int x1 = cx + static_cast<int>(std::trunc((r + 2) * std::cos(a)));
            const int y1 = cy + static_cast<int>(std::trunc((r + 2) * std::sin(a)));
            const int x2 = cx + static_cast<int>(std::trunc(ray_end * std::cos(a)));
            const int y2 = cy + static_cast<int>(std::trunc(ray_end * std::sin(a)));
            line(x1, y1, x2, y2);
        }
    }
    // The painter must let go of the picture first, because img is returned while p still exists.
    p.end();
    return img;
}

void App::_ensure_sidebar_icons(int size)
{
    // Rebuilding the sidebar asks for the icons each time, so they are kept until the theme name
    // or the size changes. The colour comes from THEME but is remembered under theme_name, so both
    // must already stand for the same theme here.
    const std::pair<QString, int> key(theme_name.isEmpty() ? QStringLiteral("dark") : theme_name, size);
    if (_sidebar_icon_key == key && _icon_link && _icon_categories && _icon_note && _icon_settings) {
        return;
    }
    _sidebar_icon_key = key;
    const QColor colour = THEME.color(ColorRole::text);
    const qreal dpr = devicePixelRatioF();
    auto make = [&](const char* kind) {
        QPixmap pm = QPixmap::fromImage(draw_sidebar_icon(QString::fromLatin1(kind), size, colour, dpr));
        // Tells Qt that the picture is denser than its size in the layout: at a ratio of 2, a 24
        // icon has 48 pixels a side and still takes up 24.
        pm.setDevicePixelRatio(dpr);
        return pm;
    };
    _icon_link = make("link");
    _icon_categories = make("categories");
    _icon_note = make("note");
    _icon_settings = make("settings");
    ++sidebar_icon_draws;
}

void App::_apply_column_state()
{
    if (sidebar_collapsed) {
        // Hiding the frame is not enough: the column would keep its minimum width of 290 as an
        // empty strip beside the page.
        _grid->removeWidget(sidebar);
        sidebar->hide();
        _grid->setColumnMinimumWidth(0, 0);
    } else {
        // toggle_sidebar() gets here twice, directly and through _build_sidebar(), so the frame is
        // added just when the grid does not hold it yet.
        if (_grid->indexOf(sidebar) < 0) {
            _grid->addWidget(sidebar, 0, 0, Qt::AlignLeft);
        }
        sidebar->show();
        _grid->setColumnMinimumWidth(0, EXPANDED_WIDTH);
    }
    _grid->setColumnStretch(0, 0);
}

// Builds the contents anew, so that labels, colours and the collapsed state are read afresh. The
// sidebar frame, _grid and _sidebar_grid must exist before the first call.
void App::_build_sidebar()
{
    _apply_column_state();

    // Replace every child of the sidebar.
    while (QLayoutItem* item = _sidebar_grid->takeAt(0)) {
        // takeAt() hands over the layout item alone; the widget it held is still a child of the
        // sidebar and is dealt with in the next loop.
        delete item;
    }
    for (QWidget* child : sidebar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // deleteLater() waits for the event loop, so a child whose own signal led to the rebuild
        // is not destroyed while it is still running. Hiding takes it off the screen until then.
        child->hide();
        child->deleteLater();
    }

    const bool collapsed = sidebar_collapsed;
    const int padx = collapsed ? 10 : 16;
    sidebar->setFixedWidth(collapsed ? COLLAPSED_WIDTH : EXPANDED_WIDTH);
    for (int row = 0; row < 4; ++row) {
        // Row 2 stays empty and takes the spare height, which pushes the footer in row 3 to the
        // bottom.
        _sidebar_grid->setRowStretch(row, row == 2 ? 1 : 0);
    }

    _sidebar_grid->addWidget(_build_sidebar_top(collapsed, padx), 0, 0);
    _sidebar_grid->addWidget(_build_sidebar_nav(collapsed, padx), 1, 0);
    // A rebuild keeps the shown page's highlight.
    _mark_nav_buttons();
    _sidebar_grid->addWidget(_build_sidebar_footer(padx), 3, 0);
    // The navigation buttons are new objects, so the Tab chain that ran through the old ones has
    // to be set again.
    _update_tab_order();
}

QWidget* App::_build_sidebar_top(bool collapsed, int padx)
{
    // Top block: logo and, while expanded, the two-line title.
    auto* top = new QWidget(sidebar);
    auto* top_grid = new QGridLayout(top);
    top_grid->setContentsMargins(padx, 18, padx, 10);
    top_grid->setSpacing(0);
    top_grid->setColumnStretch(1, 1);
    logo_img = get_app_logo_image(QSize(40, 40));
    auto* logo = new QLabel(top);
    logo->setObjectName(QStringLiteral("logo_label"));
    logo->setContentsMargins(0, 0, 10, 0);
    if (logo_img) {
        logo->setPixmap(*logo_img);
    }
    top_grid->addWidget(logo, 0, 0);
    if (!collapsed) {
        sidebar_title = new QLabel(QStringLiteral("Pellio\nVORNA Pro"), top);
        sidebar_title->setObjectName(QStringLiteral("sidebar_title"));
        sidebar_title->setFont(ui_font(16, true));
        sidebar_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        set_text_color(sidebar_title, THEME.color(ColorRole::text));
        top_grid->addWidget(sidebar_title, 0, 1, Qt::AlignLeft);
    } else {
        sidebar_title = nullptr;
    }
    return top;
}

QWidget* App::_build_sidebar_nav(bool collapsed, int padx)
{
    // Navigation block.
    _ensure_sidebar_icons(24);
    auto* nav = new QWidget(sidebar);
    auto* nav_box = new QVBoxLayout(nav);
    nav_box->setContentsMargins(padx, 6, padx, 0);
    nav_box->setSpacing(0);
    auto make_button = [&](const char* name, const char* key, const std::optional<QPixmap>& icon, int h) {
        auto* b = new NeonButton(nav, collapsed ? QString() : t(QString::fromLatin1(key)));
        b->setObjectName(QString::fromLatin1(name));
        b->setAccessibleName(t(QString::fromLatin1(key)));
        b->setToolTip(t(QString::fromLatin1(key)));
        b->setFixedHeight(h);
        b->setFont(ui_font(14));
        b->set_content_alignment(Qt::AlignLeft | Qt::AlignVCenter);
        if (icon) {
            b->set_picture(*icon);
        }
        b->setCursor(Qt::PointingHandCursor);
        return b;
    };
    btn_links = make_button("btn_links", "link_library", _icon_link, 44);
    btn_categories = make_button("btn_categories", "manage_categories", _icon_categories, 40);
    btn_notes = make_button("btn_notes", "sticky_notes", _icon_note, 44);
    btn_settings = make_button("btn_settings", "settings", _icon_settings, 44);
    connect(btn_links, &QAbstractButton::clicked, this, [this] { show_page(QStringLiteral("links")); });
    connect(btn_categories, &QAbstractButton::clicked, this, [this] { open_categories(); });
    connect(btn_notes, &QAbstractButton::clicked, this, [this] { show_page(QStringLiteral("notes")); });
    connect(btn_settings, &QAbstractButton::clicked, this, [this] { open_settings(); });
    nav_box->addWidget(btn_links);
    nav_box->addSpacing(CONTROL_GAP);
    nav_box->addWidget(btn_categories);
    nav_box->addSpacing(CONTROL_GAP);
    nav_box->addWidget(btn_notes);
    nav_box->addSpacing(CONTROL_GAP);
    nav_box->addWidget(btn_settings);
    return nav;
}

QWidget* App::_build_sidebar_footer(int padx)
{
    // Footer: the maker's notice and the version.
    auto* footer = new QWidget(sidebar);
    auto* footer_box = new QVBoxLayout(footer);
    footer_box->setContentsMargins(padx, 16, padx, 16);
    footer_box->setSpacing(0);
    footer_box->addSpacing(8);
    auto* row = new QWidget(footer);
    auto* row_box = new QHBoxLayout(row);
    row_box->setContentsMargins(0, 0, 0, 0);
    maker_label = new LinkLabel(MAKER_NOTICE, MAKER_URL, row);
    maker_label->setObjectName(QStringLiteral("maker_label"));
    maker_label->setFont(ui_font(SMALL_FONT_PX));
    set_text_color(maker_label, THEME.color(ColorRole::accent));
    maker_label->setCursor(Qt::PointingHandCursor);
    maker_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    version_label = new QLabel(APP_VERSION, row);
    version_label->setObjectName(QStringLiteral("version_label"));
    version_label->setFont(ui_font(SMALL_FONT_PX));
    set_text_color(version_label, THEME.color(ColorRole::muted));
    // The stretch gives this label the width the version leaves over. A click on the blank part
    // beside its text is still inside the label and opens the address too.
    row_box->addWidget(maker_label, 1);
    row_box->addWidget(version_label, 0, Qt::AlignRight);
    footer_box->addWidget(row);
    return footer;
}

void App::toggle_sidebar()
{
    // The flag is turned first because the steps below read it. The toggle is placed after the
    // rebuild, since its position comes from the width set there.
    sidebar_collapsed = !sidebar_collapsed;
    _apply_column_state();
    _build_sidebar();
    _position_sidebar_toggle();
    set_language(LANG.str());
}

void App::_style_sidebar_toggle_btn()
{
    if (sidebar_toggle_btn == nullptr) {
        return;
    }
    // The fill follows the collapsed state and the theme, so the button has to be styled again
    // when either changes.
    const QColor fill = THEME.color(sidebar_collapsed ? ColorRole::bg : ColorRole::panel);
    sidebar_toggle_btn->configure(
        ButtonOptions{0, fill, fill, 1, THEME.color(ColorRole::card_border), THEME.color(ColorRole::muted)});
    sidebar_toggle_btn->setFont(ui_font(16, true));
}

void App::_position_sidebar_toggle()
{
    if (sidebar_toggle_btn == nullptr) {
        return;
    }
    int x = 0;
    if (!sidebar_collapsed) {
        x = sidebar != nullptr ? sidebar->maximumWidth() : EXPANDED_WIDTH;
        // QWIDGETSIZE_MAX is Qt's value for a width without a limit, as on a frame whose width has
        // not been fixed yet; the expanded width stands in for it.
        if (x <= 0 || x >= QWIDGETSIZE_MAX) {
            x = EXPANDED_WIDTH;
        }
    }
    sidebar_toggle_btn->setText(sidebar_collapsed ? QStringLiteral(">") : QStringLiteral("<"));
    _style_sidebar_toggle_btn();
    // One pixel to the left lets the button cover the sidebar's edge: a width of 290 puts it at
    // 289. It is centred by the window's present height, so a change of height calls for placing
    // it again.
    sidebar_toggle_btn->move(x > 0 ? x - 1 : 0, (height() - sidebar_toggle_btn->height()) / 2);
    // The button overlaps its neighbours and would be hidden by a widget stacked above it.
    sidebar_toggle_btn->raise();
}

}  // namespace pellio
