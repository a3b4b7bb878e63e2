/*
 * Lists the backups of a data folder in a dialog and runs one chosen restore through a
 * caller-supplied function. The constructor builds the widgets, connects them, then has `_fill`
 * read the store into `_backups` and the list together, so a row number indexes both. The Restore
 * button and an activated row lead to the same `_restore_selected`, which asks first and then
 * calls the function. A failure rereads the backups and leaves the dialog open; a success shows a
 * message, emits `restored` and accepts.
 */
#include "pellio/ui/dialogs/restore_dialog.h"

#include "pellio/core/foundation/error_report.h"
#include "pellio/core/foundation/i18n.h"
#include "pellio/core/foundation/seam.h"
#include "pellio/ui/dialogs/dialog_common.h"
#include "pellio/ui/style/metrics.h"
#include "pellio/ui/style/rounded_frame.h"
#include "pellio/ui/style/styled_button.h"
#include "pellio/ui/style/text_style.h"
#include "pellio/ui/style/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace pellio {

namespace {

constexpr int DIALOG_WIDTH = 600;
constexpr int DIALOG_HEIGHT = 440;
constexpr int PANEL_PAD = 16;

// Joins the prefix and the kind's name into a translation key, so a newly added kind also needs a
// text under its own "backup_kind_" key.
QString kind_text(BackupKind kind)
{
    return t(QStringLiteral("backup_kind_") + backup_kind_name(kind));
}

}  // namespace

RestoreDialog::RestoreDialog(QWidget* parent, const QString& data_dir, RestoreFunction restore)
    : QDialog(parent), _store(data_dir), _restore(std::move(restore))
{
    setObjectName(QStringLiteral("restore_dialog"));
    QString title = t(QStringLiteral("restore_backup"));
    title.remove(QChar(0x2026));  // the ellipsis belongs to the button that opens the dialog
    prepare_dialog(this, title, DIALOG_WIDTH, DIALOG_HEIGHT);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(DIALOG_PAD_X, 18, DIALOG_PAD_X, DIALOG_PAD_Y);
    outer->setSpacing(0);
    outer->addWidget(dialog_heading(this, title));
    outer->addSpacing(DIALOG_PAD_Y);

    RoundedFrame* panel = dialog_panel(this);
    panel->setObjectName(QStringLiteral("panel"));
    outer->addWidget(panel, 1);
    auto* inner = new QVBoxLayout(panel);
    inner->setContentsMargins(PANEL_PAD, PANEL_PAD, PANEL_PAD, PANEL_PAD);
    inner->setSpacing(6);
    inner->addWidget(field_caption(panel, t(QStringLiteral("backups"))), 0, Qt::AlignLeft);

    auto* list_frame =
        new RoundedFrame(panel, THEME.color(ColorRole::panel2), 12, THEME.color(ColorRole::card_border), 1);
    inner->addWidget(list_frame, 1);
    auto* list_layout = new QVBoxLayout(list_frame);
    list_layout->setContentsMargins(8, 8, 8, 8);
    _list = new QListWidget(list_frame);
    _list->setObjectName(QStringLiteral("backup_list"));
    _list->setAccessibleName(t(QStringLiteral("backups")));
    _list->setFont(ui_font(BODY_FONT_PX));
    _list->setSelectionMode(QAbstractItemView::SingleSelection);
    _list->setFrameShape(QFrame::NoFrame);
    _list->setStyleSheet(
        QStringLiteral("QListWidget { background: %1; color: %2; border: none; outline: 0; }"
                       "QListWidget::item { padding: 4px 2px; }"
                       "QListWidget::item:selected { background: %3; color: %2; }")
            .arg(THEME[ColorRole::panel2], THEME[ColorRole::text], THEME[ColorRole::selected]));
    list_layout->addWidget(_list);
    // Shares the frame's layout with the list; `_fill` shows one of the two and hides the other,
    // so the frame never holds both.
    _empty = new QLabel(t(QStringLiteral("no_backups")), list_frame);
    _empty->setObjectName(QStringLiteral("no_backups"));
    _empty->setFont(ui_font(BODY_FONT_PX));
    _empty->setAlignment(Qt::AlignCenter);
    set_text_color(_empty, THEME.color(ColorRole::muted));
    list_layout->addWidget(_empty);

    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(0, DIALOG_PAD_Y, 0, 0);
    actions->setSpacing(CONTROL_GAP);
    actions->addStretch(1);
    auto* btn_cancel = new NeonButton(this, t(QStringLiteral("cancel")));
    btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
    btn_cancel->setFixedWidth(ACTION_BUTTON_WIDTH);
    btn_cancel->setCursor(Qt::PointingHandCursor);
    connect(btn_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    actions->addWidget(btn_cancel);
    _btn_restore = new NeonButton(this, t(QStringLiteral("restore")));
    _btn_restore->setObjectName(QStringLiteral("btn_restore"));
    _btn_restore->setFixedWidth(ACTION_BUTTON_WIDTH);
    _btn_restore->setCursor(Qt::PointingHandCursor);
    connect(_btn_restore, &QAbstractButton::clicked, this, [this] { _restore_selected(); });
    actions->addWidget(_btn_restore);
    outer->addLayout(actions);

    // Row -1 means that no line is current, which disables the button. The connection is made
    // before `_fill`, so later changes of the current row reach the button too.
    connect(_list, &QListWidget::currentRowChanged, this,
            [this](int row) { _btn_restore->setEnabled(row >= 0); });
    connect(_list, &QListWidget::itemActivated, this, [this] { _restore_selected(); });

    _fill();
    show();
    _list->setFocus();
}

// The list, the question and the success message all take their time from here, so they name a
// backup alike: 5 March 2024 at 14:07:09 reads "2024-03-05 14:07:09".
QString RestoreDialog::time_text(const BackupInfo& backup)
{
    return backup.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString RestoreDialog::line_text(const BackupInfo& backup)
{
    // Both counts must be present before they are dereferenced below. A count of 0 is still
    // present, so an empty library gets an ordinary row; one missing count is enough for the
    // unreadable text.
    if (!backup.links || !backup.notes) {
        return t(QStringLiteral("backup_unreadable")).arg(time_text(backup), kind_text(backup.kind));
    }
    // The arguments fill the translated text by number: %1 time, %2 links, %3 notes, %4 kind. A
    // translation may reorder them but must keep those meanings.
    return t(QStringLiteral("backup_row"))
        .arg(time_text(backup), QString::number(*backup.links), QString::number(*backup.notes),
             kind_text(backup.kind));
}

void RestoreDialog::_fill()
{
    _list->clear();
    _backups = _store.list();
    for (const BackupInfo& backup : _backups) {
        _list->addItem(line_text(backup));
    }
    _list->setVisible(!_backups.empty());
    _empty->setVisible(_backups.empty());
    // Set directly as well, because a list that had no current row before and has none now emits
    // no change signal.
    _btn_restore->setEnabled(_list->currentRow() >= 0);
}

void RestoreDialog::_restore_selected()
{
    const int row = _list->currentRow();
    // With three backups, rows 0 to 2 pass; -1, meaning no current row, returns before the cast to
    // an unsigned index matters.
    if (row < 0 || static_cast<std::size_t>(row) >= _backups.size()) {
        return;
    }
    // Copied out of the vector, so the path and time stay those the user confirmed even if `_fill`
    // replaces `_backups` meanwhile.
    const BackupInfo backup = _backups[static_cast<std::size_t>(row)];
    const QString when = time_text(backup);
    if (!seam().ask_yes_no(this, t(QStringLiteral("restore")),
                           t(QStringLiteral("restore_confirm")).arg(when))) {
        return;
    }
    if (!run_reporting(this, [this, &backup] { _restore(backup.path); })) {
        // A copy of the library may have been made before the failure.
        _fill();
        return;
    }
    seam().show_info(this, t(QStringLiteral("restore")), t(QStringLiteral("restored_from_backup")).arg(when));
    // Emitted before `accept`, so receivers run while the dialog is still open.
    emit restored(backup.path);
    accept();
}

// The constructor already shows the dialog, so callers need no further show call. Qt's parent
// ownership ties its lifetime to `parent`.
RestoreDialog* open_restore_dialog(QWidget* parent, const QString& data_dir,
                                   RestoreDialog::RestoreFunction restore)
{
    return new RestoreDialog(parent, data_dir, std::move(restore));
}

}  // namespace pellio
