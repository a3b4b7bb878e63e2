#pragma once

#include "pellio/core/storage/rows.h"

#include <QDialog>
#include <vector>

class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace pellio {

class Library;
class Session;
class UndoBar;

// Stores a new category, showing a failure in "Error" over `parent` (a taken name in words of its
// own); true when it was stored. The one way both the manager and the add-link dialog add one.
bool add_category_reporting(QWidget* parent, Library& db, const QString& name);

// Lists, adds, renames and deletes categories; shows itself window-modal over `parent` and
// returns at once. Its list follows every change of the categories, undo and redo included, which
// work from inside it (Ctrl+Z, Ctrl+Shift+Z, Ctrl+Y and its own undo bar).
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
    // Starts editing the selected name in place (also F2 and a double click); "General" keeps its
    // name.
    void rename_selected();
    void _rename_committed(QListWidgetItem* item);
    void _build_shortcuts();
    // The framed list of names, editable in place.
    QWidget* _build_list(QWidget* panel);

    // The library (storage, undo history, change signals), not a database connection.
    Library* db;
    // The categories as last read; entry i is line i of the list.
    std::vector<CategoryRow> rows;
    QListWidget* listbox = nullptr;
    QLineEdit* e_new = nullptr;
    UndoBar* _undo_bar = nullptr;
    bool _refreshing = false;
    bool _refresh_after_edit = false;
    bool _editing = false;
    bool _closing = false;
};

}  // namespace pellio
