#include "pellio/ui/dialogs/library_actions.h"

#include "pellio/core/foundation/i18n.h"
#include "pellio/core/storage/db.h"
#include "pellio/ui/images/assets.h"
#include "pellio/ui/links/bookmark_transfer.h"
#include "pellio/ui/shell/app.h"
#include "pellio/ui/style/metrics.h"
#include "pellio/ui/style/styled_button.h"

#include <QBoxLayout>
#include <QPointer>

namespace pellio {

QWidget* build_library_actions(QWidget* parent, App* app, int width)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("library_row"));
    auto* layout = new QBoxLayout(QBoxLayout::LeftToRight, row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(CONTROL_GAP);

    auto* import_button = new NeonButton(row, t(QStringLiteral("import_bookmarks")));
    import_button->setObjectName(QStringLiteral("btn_import_bookmarks"));
    import_button->setCursor(Qt::PointingHandCursor);
    auto* export_button = new NeonButton(row, t(QStringLiteral("export_bookmarks")));
    export_button->setObjectName(QStringLiteral("btn_export_bookmarks"));
    export_button->setCursor(Qt::PointingHandCursor);
    layout->addWidget(import_button, 1);
    layout->addWidget(export_button, 1);
    // Side by side when both texts fit whole, else one above the other (the Arabic texts are long).
    if (import_button->sizeHint().width() + CONTROL_GAP + export_button->sizeHint().width() > width) {
        layout->setDirection(QBoxLayout::TopToBottom);
    }

    const QPointer<App> owner(app);
    QObject::connect(import_button, &QAbstractButton::clicked, row, [row, owner] {
        if (owner && owner->database() != nullptr && owner->asset_manager() != nullptr) {
            choose_and_import_bookmarks(row->window(), *owner->database(), *owner->asset_manager(), [owner] {
                if (owner) {
                    owner->render_links();
                }
            });
        }
    });
    QObject::connect(export_button, &QAbstractButton::clicked, row, [row, owner] {
        if (owner && owner->database() != nullptr && owner->asset_manager() != nullptr) {
            choose_and_export_bookmarks(row->window(), *owner->database(), *owner->asset_manager());
        }
    });
    return row;
}

}  // namespace pellio
