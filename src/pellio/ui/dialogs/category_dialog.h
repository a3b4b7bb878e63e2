#pragma once

#include "pellio/core/storage/db.h"

#include <QDialog>
#include <functional>
#include <vector>

class QLineEdit;
class QListWidget;

namespace pellio {

class Database;

// Lists, adds and deletes categories; shows itself window-modal over `parent` and returns at once.
class CategoryDialog : public QDialog {
    Q_OBJECT
public:
    CategoryDialog(QWidget* parent, Database* db, std::function<void()> on_changed);

    Database* db;
    std::function<void()> on_changed;
    // The categories as last read; entry i is line i of the list.
    std::vector<CategoryRow> rows;
    QListWidget* listbox = nullptr;
    QLineEdit* e_new = nullptr;

    void refresh();
    void add_cat();
    void delete_selected();
    // Tells the page about the change, then ends the dialog (Escape and the close button too).
    void close();
    // Escape and the close button end up here.
    void reject() override;

private:
    bool _closing = false;
};

}  // namespace pellio
