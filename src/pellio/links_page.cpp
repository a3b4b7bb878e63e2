/*
 * Builds a bare, named frame and keeps both pointers; render() and apply_language() do nothing.
 */
#include "pellio/links_page.h"

namespace pellio {

LinksPage::LinksPage(QWidget* parent, Database* db, AssetManager* assets)
    : QFrame(parent), db(db), assets(assets)
{
    setObjectName(QStringLiteral("links_page"));
}

void LinksPage::render() {}

void LinksPage::apply_language() {}

}  // namespace pellio
