#pragma once

#include <QDialog>
#include <functional>

namespace pellio {

class Database;

// Lists, adds and deletes categories; shows itself window-modal over `parent` and returns at once.
class CategoryDialog : public QDialog {
    Q_OBJECT
public:
    CategoryDialog(QWidget* parent, Database* db, std::function<void()> on_changed);

    Database* db;
    std::function<void()> on_changed;
};

}  // namespace pellio
