/*
 * Builds the import, export and restore buttons as one widget and connects them to the functions
 * that do the work. A click passes the window that holds the row as the dialog parent, together
 * with the session. The row does not own the session: the handlers keep a guarded pointer and do
 * nothing once the session is gone.
 */
#include "pellio/ui/dialogs/library_actions.h"

#include "pellio/core/foundation/i18n.h"
#include "pellio/ui/dialogs/bookmark_transfer.h"
#include "pellio/ui/dialogs/restore_dialog.h"
#include "pellio/ui/session/session.h"
#include "pellio/ui/style/metrics.h"
#include "pellio/ui/style/styled_button.h"

#include <QBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace pellio {

QWidget* build_library_actions(QWidget* parent, Session* session, int width)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("library_row"));
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(CONTROL_GAP);
    auto* layout = new QBoxLayout(QBoxLayout::LeftToRight);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(CONTROL_GAP);
    column->addLayout(layout);

    auto* import_button = new NeonButton(row, t(QStringLiteral("import_bookmarks")));
    import_button->setObjectName(QStringLiteral("btn_import_bookmarks"));
    import_button->setCursor(Qt::PointingHandCursor);
    auto* export_button = new NeonButton(row, t(QStringLiteral("export_bookmarks")));
    export_button->setObjectName(QStringLiteral("btn_export_bookmarks"));
    export_button->setCursor(Qt::PointingHandCursor);
    // Equal stretch gives both buttons the same share of the width, whatever the length of their
    // texts.
    layout->addWidget(import_button, 1);
    layout->addWidget(export_button, 1);
    // Side by side when both texts fit whole, else one above the other (the Arabic texts are long).
    if (import_button->sizeHint().width() + CONTROL_GAP + export_button->sizeHint().width() > width) {
        // Only a sum greater than `width` stacks the buttons; an exact fit stays side by side.
        // With hints of 150 and 180 px, the row needs 330 px plus CONTROL_GAP.
        layout->setDirection(QBoxLayout::TopToBottom);
    }

    // Restoring replaces everything, so it stands apart, below the two transfers.
    auto* restore_button = new NeonButton(row, t(QStringLiteral("restore_backup")));
    restore_button->setObjectName(QStringLiteral("btn_restore_backup"));
    restore_button->setCursor(Qt::PointingHandCursor);
    column->addWidget(restore_button);

    // QPointer turns null when the session is destroyed, which a plain pointer captured by the
    // handlers would not show.
    const QPointer<Session> owner(session);
    // With `row` as the context object the connection ends when the row is destroyed, so the
    // captured `row` is valid whenever the handler runs.
    QObject::connect(restore_button, &QAbstractButton::clicked, row, [row, owner] {
        if (owner) {
            // The callback tests the session again, because the outer test only proves that it
            // existed at the click, not when a file is finally chosen.
            open_restore_dialog(row->window(), owner->data_dir(), [owner](const QString& file) {
                if (owner) {
                    owner->restore_backup(file);
                }
            });
        }
    });
    QObject::connect(import_button, &QAbstractButton::clicked, row, [row, owner] {
        if (owner) {
            choose_and_import_bookmarks(row->window(), *owner);
        }
    });
    QObject::connect(export_button, &QAbstractButton::clicked, row, [row, owner] {
        if (owner) {
            choose_and_export_bookmarks(row->window(), *owner);
        }
    });
    return row;
}

}  // namespace pellio
