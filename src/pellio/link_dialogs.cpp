/*
 * Both constructors pass the parent to QDialog and keep the database and asset pointers as given,
 * without owning them; the callback is moved into its field, sparing a copy.
 */
#include "pellio/link_dialogs.h"

// Placeholder until the link dialogs land.
namespace pellio {

AddLinkDialog::AddLinkDialog(QWidget* parent, Database* db, AssetManager* assets, std::function<void()> on_saved)
    : QDialog(parent), db(db), assets(assets), on_saved(std::move(on_saved))
{
}

EditLinkDialog::EditLinkDialog(QWidget* parent, Database* db, AssetManager* assets, qint64 link_id,
                               std::function<void()> on_saved)
    : QDialog(parent), db(db), assets(assets), link_id(link_id), on_saved(std::move(on_saved))
{
}

}  // namespace pellio
