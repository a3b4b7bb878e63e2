#pragma once

#include <QString>

class QHBoxLayout;
class QLabel;
class QWidget;

namespace pellio {

// The title row that heads a page: the program's logo (page_logo, when it can be drawn) and the
// page's name (header_label) in large bold type, in a widget named title_row.
struct PageTitle {
    QWidget* row = nullptr;
    QLabel* label = nullptr;
    QHBoxLayout* layout = nullptr;  // of `row`, for what a page adds after the title
};

PageTitle build_page_title(QWidget* parent, const QString& text);

}  // namespace pellio
