#include "pellio/ui/dialogs/category_dialog.h"

#include "pellio/core/foundation/error_report.h"
#include "pellio/core/foundation/errors.h"
#include "pellio/core/foundation/i18n.h"
#include "pellio/core/foundation/ignore_failure.h"
#include "pellio/core/foundation/seam.h"
#include "pellio/core/library/library.h"
#include "pellio/ui/dialogs/dialog_common.h"
#include "pellio/ui/session/session.h"
#include "pellio/ui/style/metrics.h"
#include "pellio/ui/style/rounded_frame.h"
#include "pellio/ui/style/styled_button.h"
#include "pellio/ui/style/text_style.h"
#include "pellio/ui/style/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace pellio {

namespace {

QBoxLayout* padded(QBoxLayout* parent, int left, int top, int right, int bottom, int stretch = 0)
{
    auto* box = new QVBoxLayout;
    box->setContentsMargins(left, top, right, bottom);
    box->setSpacing(0);
    parent->addLayout(box, stretch);
    return box;
}

}  // namespace

bool add_category_reporting(QWidget* parent, Library& db, const QString& name)
{
    try {
        db.add_category(name);
        return true;
    } catch (const IntegrityError&) {
        report_error(parent, QStringLiteral("This category already exists."));
    } catch (const std::exception& e) {
        report_error(parent, e);
    }
    return false;
}

CategoryDialog::CategoryDialog(QWidget* parent, Session* session) : QDialog(parent), db(&session->library())
{
    setObjectName(QStringLiteral("category_dialog"));
    prepare_dialog(this, t(QStringLiteral("manage_categories")), 520, 380);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    padded(outer, 0, 18, 0, 8)->addWidget(dialog_heading(this, t(QStringLiteral("manage_categories_title"))));

    RoundedFrame* panel = dialog_panel(this);
    panel->setObjectName(QStringLiteral("panel"));
    padded(outer, DIALOG_PAD_X, DIALOG_PAD_Y, DIALOG_PAD_X, DIALOG_PAD_Y, 1)->addWidget(panel);
    auto* inner = new QVBoxLayout(panel);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);

    padded(inner, 16, 16, 16, 6)
        ->addWidget(field_caption(panel, QStringLiteral("Existing Categories")), 0, Qt::AlignLeft);

    auto* list_frame =
        new RoundedFrame(panel, THEME.color(ColorRole::panel2), 12, THEME.color(ColorRole::card_border), 1);
    padded(inner, 16, 0, 16, 0, 1)->addWidget(list_frame);
    auto* list_layout = new QVBoxLayout(list_frame);
    list_layout->setContentsMargins(8, 8, 8, 8);
    listbox = new QListWidget(list_frame);
    listbox->setObjectName(QStringLiteral("listbox"));
    listbox->setAccessibleName(QStringLiteral("Existing Categories"));
    listbox->setFont(ui_font(BODY_FONT_PX));
    listbox->setSelectionMode(QAbstractItemView::SingleSelection);
    listbox->setFrameShape(QFrame::NoFrame);
    listbox->setStyleSheet(
        QStringLiteral("QListWidget { background: %1; color: %2; border: none; outline: 0; }"
                       "QListWidget::item:selected { background: %3; color: %2; }")
            .arg(THEME[ColorRole::panel2], THEME[ColorRole::text], THEME[ColorRole::selected]));
    list_layout->addWidget(listbox);

    auto* add_row = new QHBoxLayout;
    add_row->setContentsMargins(16, 12, 16, 0);
    add_row->setSpacing(0);
    e_new = styled_entry(panel, QStringLiteral("New category name..."), QStringLiteral("New category name"));
    e_new->setObjectName(QStringLiteral("e_new"));
    add_row->addWidget(e_new, 1);
    add_row->addSpacing(CONTROL_GAP);
    auto* btn_add = new NeonButton(panel, QStringLiteral("Add"));
    btn_add->setObjectName(QStringLiteral("btn_add"));
    btn_add->setFixedWidth(110);
    connect(btn_add, &QAbstractButton::clicked, this, [this] { add_cat(); });
    add_row->addWidget(btn_add);
    add_row->addSpacing(CONTROL_GAP);
    auto* btn_delete = new DangerButton(panel, QStringLiteral("Delete Selected"));
    btn_delete->setObjectName(QStringLiteral("btn_delete_selected"));
    btn_delete->setFixedWidth(150);
    connect(btn_delete, &QAbstractButton::clicked, this, [this] { delete_selected(); });
    add_row->addWidget(btn_delete);
    inner->addLayout(add_row);
    // Keeps the add row off the panel's rounded bottom edge.
    inner->addSpacing(12);

    refresh();
    show();
    e_new->setFocus();
}

void CategoryDialog::refresh()
{
    listbox->clear();
    rows = db->db().list_categories();
    for (const CategoryRow& row : rows) {
        listbox->addItem(row.name);
    }
}

void CategoryDialog::add_cat()
{
    if (!add_category_reporting(this, *db, e_new->text().trimmed())) {
        return;
    }
    run_reporting(this, [this] {
        e_new->clear();
        refresh();
        emit changed();
    });
}

void CategoryDialog::delete_selected()
{
    const QModelIndexList selected = listbox->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        return;
    }
    int line = selected.first().row();
    for (const QModelIndex& index : selected) {
        line = std::min(line, index.row());
    }
    if (line < 0 || static_cast<std::size_t>(line) >= rows.size()) {
        return;
    }
    const CategoryRow row = rows[static_cast<std::size_t>(line)];
    if (row.name.toLower() == QLatin1StringView("general")) {
        seam().show_warning(this, QStringLiteral("Not allowed"),
                            QStringLiteral("The default category 'General' cannot be deleted."));
        return;
    }
    const QString question = QStringLiteral("Delete category '") + row.name +
                             QStringLiteral("'?\nLinks in this category will become uncategorized.");
    if (!seam().ask_yes_no(this, QStringLiteral("Confirm"), question)) {
        return;
    }
    run_reporting(this, [this, &row] {
        db->delete_category(row.id);
        refresh();
        emit changed();
    });
}

void CategoryDialog::close()
{
    if (_closing) {
        return;
    }
    _closing = true;
    // The dialog still goes: a page that cannot redraw must not trap the user in a modal window.
    ignore_failure([this] { emit changed(); });
    QDialog::reject();
}

void CategoryDialog::reject()
{
    close();
}

}  // namespace pellio
