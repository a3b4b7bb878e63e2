/*
 * Builds the pieces a page is assembled from: title row, outer layout and framed container. A page
 * calls new_page_layout first and adds its header to that layout; add_page_container then appends
 * the panel below whatever is already there. The widgets made here are children of the widget
 * passed in, so Qt's parent ownership frees them and callers must not delete the returned pointers
 * themselves.
 */
#include "pellio/ui/dialogs/page_title.h"

#include "pellio/ui/images/app_icons.h"
#include "pellio/ui/style/metrics.h"
#include "pellio/ui/style/rounded_frame.h"
#include "pellio/ui/style/text_style.h"
#include "pellio/ui/style/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace pellio {

PageTitle build_page_title(QWidget* parent, const QString& text)
{
    constexpr int LOGO_PX = 26;
    PageTitle title;
    title.row = new QWidget(parent);
    title.row->setObjectName(QStringLiteral("title_row"));
    auto* layout = title.layout = new QHBoxLayout(title.row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Without a pixmap both the label and its gap are left out, so the title starts flush with the
    // row's edge.
    if (const auto pixmap = get_app_logo_image(QSize(LOGO_PX, LOGO_PX))) {
        auto* logo = new QLabel(title.row);
        logo->setObjectName(QStringLiteral("page_logo"));
        logo->setPixmap(*pixmap);
        logo->setFixedSize(LOGO_PX, LOGO_PX);
        layout->addWidget(logo);
        layout->addSpacing(CONTROL_GAP);
    }
    title.label = new QLabel(text, title.row);
    title.label->setObjectName(QStringLiteral("header_label"));
    title.label->setFont(ui_font(22, true));
    set_text_color(title.label, THEME.color(ColorRole::text));
    layout->addWidget(title.label);
    return title;
}

QVBoxLayout* new_page_layout(QFrame* page)
{
    page->setFrameShape(QFrame::NoFrame);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(0);
    return layout;
}

RoundedFrame* add_page_container(QWidget* page, QVBoxLayout* page_layout)
{
    auto* container =
        new RoundedFrame(page, THEME.color(ColorRole::panel), 18, THEME.color(ColorRole::card_border), 1);
    container->setObjectName(QStringLiteral("container"));
    page_layout->addWidget(container, 1);
    // This layout is not returned; callers reach it through container->layout().
    auto* inner = new QVBoxLayout(container);
    inner->setContentsMargins(10, 10, 10, 10);
    return container;
}

}  // namespace pellio
