/*
 * Looks up the address among the stored links and puts a yes/no question through the seam only
 * when one is found.
 */
#include "pellio/ui/dialogs/address_check.h"

#include "pellio/core/bookmarks/canonical_url.h"
#include "pellio/core/foundation/i18n.h"
#include "pellio/core/foundation/seam.h"

namespace pellio {

bool confirm_address_is_new(QWidget* parent, Database& db, const QString& title, const QString& url,
                            std::optional<qint64> except_id)
{
    if (title.trimmed().isEmpty() || url.trimmed().isEmpty()) {
        return true;
    }
    // With except_id given, a link being edited does not count as its own duplicate.
    const auto existing = find_link_with_address(db, url, except_id);
    if (!existing) {
        return true;
    }
    return seam().ask_yes_no(parent, t(QStringLiteral("duplicate_link_title")),
                             t(QStringLiteral("duplicate_link_question")).arg(existing->title));
}

}  // namespace pellio
