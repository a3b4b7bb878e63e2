/*
 * Lets a person add, rename and delete categories in a window that shows itself, with undo and
 * redo at hand. Edits go to the Library, and refresh() rebuilds the list from the database, for
 * changes made here and for those announced by categories_changed. `rows` mirrors `listbox` line
 * by line, so a line number of one indexes the other. Two flags keep rebuilding and in-place
 * editing apart: `_editing` puts a refresh off until the editor closes, and `_refreshing` silences
 * item changes during a rebuild. `changed` is emitted after a successful add, rename or delete,
 * and once more on closing.
 */
#include "pellio/ui/dialogs/category_dialog.h"

#include "pellio/core/foundation/error_report.h"
#include "pellio/core/foundation/errors.h"
#include "pellio/core/foundation/i18n.h"
#include "pellio/core/foundation/ignore_failure.h"
#include "pellio/core/foundation/seam.h"
#include "pellio/core/library/library.h"
#include "pellio/ui/dialogs/dialog_common.h"
#include "pellio/ui/dialogs/undo_bar.h"
#include "pellio/ui/session/session.h"
#include "pellio/ui/style/metrics.h"
#include "pellio/ui/style/rounded_frame.h"
#include "pellio/ui/style/styled_button.h"
#include "pellio/ui/style/text_style.h"
#include "pellio/ui/style/theme.h"

#include <QAbstractItemDelegate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace pellio {

namespace {

// The new box belongs to `parent`; callers just put a widget in it. `stretch` is its share of the
// spare room: the heading's box gets 0 and the panel's 1, so extra height goes to the panel.
QBoxLayout* padded(QBoxLayout* parent, int left, int top, int right, int bottom, int stretch = 0)
{
    auto* box = new QVBoxLayout;
    box->setContentsMargins(left, top, right, bottom);
    box->setSpacing(0);
    parent->addLayout(box, stretch);
    return box;
}

}  // namespace

// True only when the category was stored. After a failure the person has already been told, so the
// caller simply stops.
bool add_category_reporting(QWidget* parent, Library& db, const QString& name)
{
    try {
        db.add_category(name);
        return true;
    } catch (const IntegrityError&) {
        // A name clash gets words of its own; other failures show their own message.
        report_error(parent, QStringLiteral("This category already exists."));
    } catch (const std::exception& e) {
        report_error(parent, e);
    }
    return false;
}

// `db` is borrowed from the session, which must outlive the dialog. The building order matters:
// `listbox` has to exist before _build_shortcuts hangs F2 on it and before refresh() fills it.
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

    auto* caption_row = new QHBoxLayout;
    caption_row->setContentsMargins(16, 16, 16, 6);
    caption_row->addWidget(field_caption(panel, QStringLiteral("Existing Categories")), 0, Qt::AlignLeft);
    caption_row->addStretch(1);
    auto* btn_rename = new NeonButton(panel, t(QStringLiteral("rename_category")));
    btn_rename->setObjectName(QStringLiteral("btn_rename"));
    btn_rename->setFixedWidth(110);
    connect(btn_rename, &QAbstractButton::clicked, this, [this] { rename_selected(); });
    caption_row->addWidget(btn_rename);
    inner->addLayout(caption_row);

    padded(inner, 16, 0, 16, 0, 1)->addWidget(_build_list(panel));

    auto* add_row = new QHBoxLayout;
    add_row->setContentsMargins(16, 12, 16, 0);
    add_row->setSpacing(0);
    e_new = styled_entry(panel, QStringLiteral("New category name..."), QStringLiteral("New category name"));
    e_new->setObjectName(QStringLiteral("e_new"));
    connect(e_new, &QLineEdit::returnPressed, this, [this] { add_cat(); });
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
    // The window's own undo bar: the main window's is out of reach while this one is open.
    _undo_bar = new UndoBar(this, session);
    outer->addWidget(_undo_bar);

    _build_shortcuts();
    // Undo and redo do not call refresh() themselves; they count on this signal to bring the list
    // up to date.
    connect(db, &Library::categories_changed, this, [this] { refresh(); });
    refresh();
    show();
    e_new->setFocus();
}

// Sets `listbox` and returns the frame around it, which the caller places in its layout.
QWidget* CategoryDialog::_build_list(QWidget* panel)
{
    auto* list_frame =
        new RoundedFrame(panel, THEME.color(ColorRole::panel2), 12, THEME.color(ColorRole::card_border), 1);
    auto* list_layout = new QVBoxLayout(list_frame);
    list_layout->setContentsMargins(8, 8, 8, 8);
    listbox = new QListWidget(list_frame);
    listbox->setObjectName(QStringLiteral("listbox"));
    listbox->setAccessibleName(QStringLiteral("Existing Categories"));
    listbox->setFont(ui_font(BODY_FONT_PX));
    listbox->setSelectionMode(QAbstractItemView::SingleSelection);
    listbox->setFrameShape(QFrame::NoFrame);
    // Editing starts only through rename_selected, which keeps "General" as it is.
    listbox->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(listbox, &QListWidget::itemDoubleClicked, this, [this] { rename_selected(); });
    // Emitted for any change to an item, not just a typed name, so _rename_committed has to sort
    // out which ones count.
    connect(listbox, &QListWidget::itemChanged, this, &CategoryDialog::_rename_committed);
    // Comes when the editor closes, after Enter and Escape alike. On Enter the name is committed
    // first, so _rename_committed runs while `_editing` is still true, and a refresh set off by
    // the rename waits until here.
    connect(listbox->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        _editing = false;
        // The view has let its editor go by now (it took the signal first).
        if (std::exchange(_refresh_after_edit, false)) {
            refresh();
        }
    });
    // %2 is used twice, so a selected line keeps the text colour and only its background changes.
    listbox->setStyleSheet(
        QStringLiteral("QListWidget { background: %1; color: %2; border: none; outline: 0; }"
                       "QListWidget::item:selected { background: %3; color: %2; }")
            .arg(THEME[ColorRole::panel2], THEME[ColorRole::text], THEME[ColorRole::selected]));
    list_layout->addWidget(listbox);
    return list_frame;
}

void CategoryDialog::_build_shortcuts()
{
    const struct {
        QKeySequence keys;
        bool redo;
    } history_keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Z), false},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), true},
        {QKeySequence(Qt::CTRL | Qt::Key_Y), true},
    };
    for (const auto& key : history_keys) {
        auto* shortcut = new QShortcut(key.keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        // `redo` is copied, because `key` refers to a local table that is gone by the time the
        // shortcut is pressed.
        connect(shortcut, &QShortcut::activated, this, [this, redo = key.redo] {
            run_reporting(this, [this, redo] { redo ? db->redo() : db->undo(); });
        });
    }
    // Fires only while the list itself has the focus, so F2 in the new-name field or in an open
    // editor does not start a rename.
    auto* rename_key = new QShortcut(QKeySequence(Qt::Key_F2), listbox);
    rename_key->setContext(Qt::WidgetShortcut);
    connect(rename_key, &QShortcut::activated, this, [this] { rename_selected(); });
}

void CategoryDialog::refresh()
{
    // A name being edited is not swept away by a change from elsewhere; the list follows once the
    // edit ends.
    if (_editing) {
        _refresh_after_edit = true;
        return;
    }
    // The selected category stays selected when it is still there.
    std::optional<qint64> selected;
    if (const int line = listbox->currentRow(); line >= 0 && static_cast<std::size_t>(line) < rows.size()) {
        selected = rows[static_cast<std::size_t>(line)].id;
    }
    // Setting data or flags on an item already in the list emits itemChanged; without this flag,
    // filling the list would be taken for renames.
    _refreshing = true;
    listbox->clear();
    rows = db->db().list_categories();
    for (const CategoryRow& row : rows) {
        auto* item = new QListWidgetItem(row.name, listbox);
        // _rename_committed finds the category by this id and so does not depend on the line.
        item->setData(Qt::UserRole, row.id);
        // List items are not editable by default, so the flag is added to all but "General", which
        // is recognised by name in any letter case. rename_selected reads the same flag to refuse
        // a rename.
        if (row.name.toLower() != QLatin1StringView("general")) {
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        }
        if (selected && row.id == *selected) {
            listbox->setCurrentItem(item);
        }
    }
    _refreshing = false;
}

// The button, a double click and F2 all come through here, so the refusal below holds for each of
// them.
void CategoryDialog::rename_selected()
{
    QListWidgetItem* item = listbox->currentItem();
    if (item == nullptr) {
        return;
    }
    if (!(item->flags() & Qt::ItemIsEditable)) {
        seam().show_warning(this, QStringLiteral("Not allowed"), t(QStringLiteral("rename_general_refused")));
        return;
    }
    // Set before the editor opens, so that any refresh from now on is put off; closeEditor clears
    // it.
    _editing = true;
    listbox->editItem(item);
}

void CategoryDialog::_rename_committed(QListWidgetItem* item)
{
    if (_refreshing) {
        return;
    }
    const qint64 id = item->data(Qt::UserRole).toLongLong();
    const auto row =
        std::find_if(rows.begin(), rows.end(), [id](const CategoryRow& r) { return r.id == id; });
    // `rows` still holds the name from the last refresh, which tells a real rename from an edit
    // that changed nothing: "Work" retyped as " Work " is not written. An id no longer in `rows`
    // is ignored too.
    if (row == rows.end() || item->text().trimmed() == row->name) {
        return;
    }
    try {
        db->rename_category(id, item->text());
        emit changed();
        // Success leaves here; the refresh below is for the failed cases, where the item still
        // shows the rejected text.
        return;
    } catch (const IntegrityError&) {
        report_error(this, t(QStringLiteral("category_name_taken")));
    } catch (const std::exception& e) {
        report_error(this, e);
    }
    // Back to the stored name; after the box, so the list is not rebuilt under the open editor.
    QTimer::singleShot(0, this, [this] { refresh(); });
}

void CategoryDialog::add_cat()
{
    // After a failure the typed name stays in the field, ready to be corrected.
    if (!add_category_reporting(this, *db, e_new->text().trimmed())) {
        return;
    }
    // The category is stored by now, so a failure in here concerns only the display. The list is
    // rebuilt before `changed` goes out, so listeners find this dialog up to date.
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
    // A copy, not a reference: refresh() replaces `rows`, which happens in the deletion below and
    // may happen while the question is open. Deleting by the copied id also keeps to the category
    // that the question named.
    const CategoryRow row = rows[static_cast<std::size_t>(line)];
    // Compared in lower case, as in refresh(), so "GENERAL" is protected too.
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

// Escape and the title bar's close button arrive here through reject(), so `changed` goes out
// however the person leaves. The flag makes a second call, for instance from a listener of
// `changed`, do nothing.
void CategoryDialog::close()
{
    if (_closing) {
        return;
    }
    _closing = true;
    // The dialog still goes: a page that cannot redraw must not trap the user in a modal window.
    ignore_failure([this] { emit changed(); });
    // The base class is named on purpose: a plain reject() would lead back to close(), which
    // returns at once because `_closing` is set, and the window would stay open.
    QDialog::reject();
}

void CategoryDialog::reject()
{
    close();
}

}  // namespace pellio
