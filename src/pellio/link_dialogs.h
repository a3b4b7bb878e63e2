#pragma once

#include <QDialog>
#include <functional>

namespace pellio {

class Database;
class AssetManager;

// Adds a link; shows itself window-modal over `parent` and returns at once.
class AddLinkDialog : public QDialog {
    Q_OBJECT
public:
    AddLinkDialog(QWidget* parent, Database* db, AssetManager* assets, std::function<void()> on_saved);

    Database* db;
    AssetManager* assets;
    std::function<void()> on_saved;
};

// Edits a link; throws InvalidValueError "Link not found" (leaving no window) when it is gone.
class EditLinkDialog : public QDialog {
    Q_OBJECT
public:
    EditLinkDialog(QWidget* parent, Database* db, AssetManager* assets, qint64 link_id,
                   std::function<void()> on_saved);

    Database* db;
    AssetManager* assets;
    qint64 link_id;
    std::function<void()> on_saved;
};

}  // namespace pellio
