#pragma once

#include "pellio/core/storage/rows.h"

#include <QDialog>
#include <vector>

class QLineEdit;
class QListWidget;

namespace pellio {

class Library;
class Session;

// Stores a new category, showing a failure in "Error" over `parent` (a taken name in words of its
// own); true when it was stored. The one way both the manager and the add-link dialog add one.
bool add_category_reporting(QWidget* parent, Library& db, const QString& name);

// Lists, adds and deletes categories; shows itself window-modal over `parent` and returns at once.
class CategoryDialog : public QDialog {
    Q_OBJECT
public:
    CategoryDialog(QWidget* parent, Session* session);

    // Tells the page about the change, then ends the dialog (Escape and the close button too).
    void close();
    // Escape and the close button end up here.
    void reject() override;

signals:
    // After every stored addition or deletion, and once more when the dialog closes.
    void changed();

private:
    friend struct CategoryDialogTestAccess;

    void refresh();
    void add_cat();
    void delete_selected();

    // The library (storage, undo history, change signals), not a database connection.
    Library* db;
    // The categories as last read; entry i is line i of the list.
    std::vector<CategoryRow> rows;
    QListWidget* listbox = nullptr;
    QLineEdit* e_new = nullptr;
    bool _closing = false;
};

}  // namespace pellio
