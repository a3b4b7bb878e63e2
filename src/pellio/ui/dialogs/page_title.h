#pragma once

#include <QString>

class QFrame;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace pellio {

class RoundedFrame;

// The title row that heads a page: the program's logo (page_logo, when it can be drawn) and the
// page's name (header_label) in large bold type, in a widget named title_row.
struct PageTitle {
    QWidget* row = nullptr;
    QLabel* label = nullptr;
    QHBoxLayout* layout = nullptr;  // of `row`, for what a page adds after the title
};

PageTitle build_page_title(QWidget* parent, const QString& text);

// A page's frame without a border of its own, and its outer layout: header, then container.
QVBoxLayout* new_page_layout(QFrame* page);

// The rounded panel (container) that frames a page's view, stretched below the header; its own
// layout keeps the view 10 pixels inside.
RoundedFrame* add_page_container(QWidget* page, QVBoxLayout* page_layout);

}  // namespace pellio
