/*
 * Declares a QFrame page that holds a database and an asset manager through plain, non-owning
 * pointers.
 */
#pragma once

#include <QFrame>

namespace pellio {

class Database;
class AssetManager;

// The link library page.
class LinksPage : public QFrame {
    Q_OBJECT
public:
    LinksPage(QWidget* parent, Database* db, AssetManager* assets);

    void render();
    void apply_language();

    Database* db;
    AssetManager* assets;
};

}  // namespace pellio
