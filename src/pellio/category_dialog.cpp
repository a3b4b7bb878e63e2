#include "pellio/category_dialog.h"

// Placeholder until the category manager lands.
namespace pellio {

CategoryDialog::CategoryDialog(QWidget* parent, Database* db, std::function<void()> on_changed)
    : QDialog(parent), db(db), on_changed(std::move(on_changed))
{
}

}  // namespace pellio
