/*
 * Holds what the add and edit dialogs for links have in common: the frame with its form, the
 * category menu, the picture choice with its preview, and the save procedure. A derived
 * constructor calls _build_frame() first, adds its rows from top to bottom and ends with
 * _show_built(). The Save button and Enter both reach the derived save(), which hands its storing
 * step to _save_link(). There _run_save() turns exceptions into a message, and the _saving flag
 * blocks a second save and any attempt to close meanwhile.
 */
#include "pellio/ui/dialogs/link_dialogs.h"

#include "pellio/core/foundation/error_report.h"
#include "pellio/core/foundation/errors.h"
#include "pellio/core/foundation/i18n.h"
#include "pellio/core/foundation/seam.h"
#include "pellio/core/library/library.h"
#include "pellio/ui/dialogs/address_check.h"
#include "pellio/ui/dialogs/dialog_common.h"
#include "pellio/ui/images/app_icons.h"
#include "pellio/ui/images/assets.h"
#include "pellio/ui/images/picture_reader.h"
#include "pellio/ui/session/session.h"
#include "pellio/ui/style/metrics.h"
#include "pellio/ui/style/rounded_frame.h"
#include "pellio/ui/style/styled_button.h"
#include "pellio/ui/style/text_style.h"
#include "pellio/ui/style/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace pellio {

namespace {

// Puts `item` into `layout` inside the given padding.
void add_padded(QBoxLayout* layout, QWidget* item, int left, int top, int right, int bottom, int stretch = 0,
                Qt::Alignment alignment = {})
{
    // The padding sits in a layout of its own around the item, so the spacing of `layout` can stay
    // 0 and each row sets its own distances.
    auto* box = new QVBoxLayout;
    box->setContentsMargins(left, top, right, bottom);
    box->setSpacing(0);
    box->addWidget(item, 0, alignment);
    layout->addLayout(box, stretch);
}

}  // namespace

const QString LinkDialogBase::IMAGE_FILTER = QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.bmp *.ico)");

// Only the two pointers into the session are set here, so the session's library and assets must
// outlive the dialog. The widgets come from the derived constructor.
LinkDialogBase::LinkDialogBase(QWidget* parent, Session* session)
    : QDialog(parent), db(&session->library()), assets(&session->assets())
{
}

QString LinkDialogBase::cat_var() const
{
    // Empty until _new_category_menu() has created the menu.
    return opt_cat != nullptr ? opt_cat->currentText() : QString();
}

QStringList LinkDialogBase::_load_category_choices()
{
    QStringList names;
    // Cleared first, so that a reload leaves no ids of categories that have since been deleted or
    // renamed.
    cat_map.clear();
    for (const CategoryRow& row : db->db().list_categories()) {
        names << row.name;
        cat_map.insert(row.name, row.id);
    }
    if (names.isEmpty()) {
        // Without categories the link is stored uncategorised; the menu still needs a choice.
        names << QStringLiteral("General");
    }
    // The "General" stand-by choice is not entered in cat_map, which is how
    // _selected_category_id() ends up with no category for it.
    return names;
}

std::optional<qint64> LinkDialogBase::_selected_category_id() const
{
    // The position is tested before the name: a real category could bear the same text as the
    // uncategorised entry, and a lookup by name would then move the link into it.
    if (_uncategorized_first && opt_cat != nullptr && opt_cat->currentIndex() == 0) {
        return std::nullopt;
    }
    const auto it = cat_map.constFind(cat_var());
    if (it == cat_map.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

// Must run before the _add_... helpers and _new_row(), which put their rows into the _form and
// _form_layout created here.
void LinkDialogBase::_build_frame(const QString& heading)
{
    _outer = new QVBoxLayout(this);
    _outer->setContentsMargins(0, 0, 0, 0);
    _outer->setSpacing(0);
    add_padded(_outer, dialog_heading(this, heading), 0, 18, 0, 8);

    _form = dialog_panel(this);
    _form->setObjectName(QStringLiteral("form"));
    _form_layout = new QVBoxLayout(_form);
    _form_layout->setContentsMargins(0, 0, 0, 0);
    _form_layout->setSpacing(0);
    // The stretch of 1 gives the form all spare height, while the heading and the action row keep
    // theirs.
    add_padded(_outer, _form, DIALOG_PAD_X, DIALOG_PAD_Y, DIALOG_PAD_X, DIALOG_PAD_Y, 1);

    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(18, 0, 18, 18);
    actions->setSpacing(0);
    // Says what a long save is waiting for; empty and hidden otherwise.
    _status = field_caption(this, QString());
    _status->setObjectName(QStringLiteral("status_label"));
    _status->setWordWrap(true);
    _status->hide();
    actions->addWidget(_status, 1);
    actions->addSpacing(CONTROL_GAP);
    auto* btn_save = new NeonButton(this, t(QStringLiteral("save")));
    btn_save->setObjectName(QStringLiteral("btn_save"));
    btn_save->setFixedWidth(ACTION_BUTTON_WIDTH);
    connect(btn_save, &QAbstractButton::clicked, this, [this] { save(); });
    actions->addWidget(btn_save);
    actions->addSpacing(CONTROL_GAP);
    auto* btn_cancel = new DangerButton(this, t(QStringLiteral("cancel")));
    btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
    btn_cancel->setFixedWidth(ACTION_BUTTON_WIDTH);
    connect(btn_cancel, &QAbstractButton::clicked, this, [this] { reject(); });
    actions->addWidget(btn_cancel);
    _outer->addLayout(actions);
    // BusyScope disables exactly these buttons for the length of a wait.
    _action_buttons = {btn_save, btn_cancel};
}

LinkDialogBase::BusyScope::BusyScope(LinkDialogBase* dialog, const QString& status) : _dialog(dialog)
{
    // Override cursors form a stack in QApplication, so this call needs its one
    // restoreOverrideCursor(), made in the destructor. Being tied to a scope, it also happens when
    // the wait ends in an exception.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (_dialog->_status != nullptr) {
        _dialog->_status->setText(status);
        _dialog->_status->show();
    }
    for (QWidget* button : _dialog->_action_buttons) {
        button->setEnabled(false);
    }
    // Shown before the wait starts, not at the first repaint during it.
    _dialog->repaint();
}

LinkDialogBase::BusyScope::~BusyScope()
{
    if (_dialog) {
        if (_dialog->_status != nullptr) {
            _dialog->_status->hide();
            _dialog->_status->clear();
        }
        for (QWidget* button : _dialog->_action_buttons) {
            button->setEnabled(true);
        }
    }
    // Outside the test on the dialog, because the cursor belongs to the whole application and must
    // be restored in either case.
    QApplication::restoreOverrideCursor();
}

void LinkDialogBase::_add_caption(const QString& text, int top)
{
    add_padded(_form_layout, field_caption(_form, text), 16, top, 16, 4, 0, Qt::AlignLeft);
}

void LinkDialogBase::_add_row_widget(QWidget* widget)
{
    add_padded(_form_layout, widget, 16, 0, 16, 0);
}

QWidget* LinkDialogBase::_new_row()
{
    auto* row = new QWidget(_form);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _add_row_widget(row);
    return row;
}

// Sets img_label, _picture_row and preview. The picture buttons can only be added after this call,
// and they appear from left to right in the order they are added.
void LinkDialogBase::_add_picture_section(const QString& label_text)
{
    _add_caption(t(QStringLiteral("custom_image")), 12);
    QWidget* row = _new_row();
    // The cast holds because _new_row() gives its widget a QHBoxLayout.
    _picture_row = static_cast<QHBoxLayout*>(row->layout());
    img_label = new QLabel(label_text, row);
    img_label->setObjectName(QStringLiteral("img_label"));
    img_label->setFont(ui_font(BODY_FONT_PX));
    // A long file name is cut off rather than widening the fixed-size dialog.
    img_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    set_text_color(img_label, THEME.color(ColorRole::muted));
    _picture_row->addWidget(img_label, 1);
    _picture_row->addSpacing(CONTROL_GAP);

    preview = new QLabel(_form);
    preview->setObjectName(QStringLiteral("preview"));
    preview->setAccessibleName(QStringLiteral("Preview"));
    preview->setFont(ui_font(BODY_FONT_PX));
    set_text_color(preview, THEME.color(ColorRole::muted));
    preview->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    preview->setMinimumSize(PREVIEW_SIZE, PREVIEW_SIZE);
    preview->setMaximumSize(PREVIEW_SIZE, PREVIEW_SIZE);
    preview->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    add_padded(_form_layout, preview, 0, 14, 0, 0, 0, Qt::AlignHCenter | Qt::AlignTop);
    // Takes up the spare height below the preview, so that the rows stay together at the top of
    // the form.
    _form_layout->addStretch(1);
}

void LinkDialogBase::_fit_to_contents()
{
    // The window keeps its size unless the form needs more; a cut-off preview helps no one.
    _outer->activate();
    // expandedTo() takes the larger value of each dimension: a 540 x 420 window whose contents
    // need 500 x 450 becomes 540 x 450. The layout must be activated first, or its minimum could
    // predate the last rows.
    setFixedSize(size().expandedTo(_outer->totalMinimumSize()));
}

void LinkDialogBase::_add_picture_button(QWidget* button, int gap_right)
{
    _picture_row->addWidget(button);
    if (gap_right > 0) {
        _picture_row->addSpacing(gap_right);
    }
}

void LinkDialogBase::_add_choose_image_button()
{
    auto* btn_choose = new NeonButton(img_label->parentWidget(), t(QStringLiteral("choose_image")));
    btn_choose->setObjectName(QStringLiteral("btn_choose_image"));
    btn_choose->setFixedWidth(ACTION_BUTTON_WIDTH);
    connect(btn_choose, &QAbstractButton::clicked, this, [this] { choose_image(); });
    _add_picture_button(btn_choose, 0);
}

// Asks about the address, stores, announces and closes, in that order. `own_id` is the link being
// edited, or nothing for a new one. If `store` throws, the cache is kept, saved() is not emitted
// and the dialog stays open for another try.
void LinkDialogBase::_save_link(
    std::optional<qint64> own_id,
    const std::function<void(const QString&, const QString&, std::optional<qint64>)>& store,
    const QString& integrity_text)
{
    // A further click or Enter that is handled while a save is still running would otherwise store
    // the link twice.
    if (_saving) {
        return;
    }
    // No keeps the dialog open with everything as typed.
    if (!confirm_address_is_new(this, db->db(), e_title->text(), e_url->text(), own_id)) {
        return;
    }
    const bool stored = _run_save(
        [&] {
            // The fields are passed on without spaces at either end; the widgets themselves keep
            // the text as typed.
            store(e_title->text().trimmed(), e_url->text().trimmed(), _selected_category_id());
            // Cleared before saved() goes out, so that whoever redraws on the signal does not work
            // from the old cache.
            assets->clear_cache();
            emit saved();
        },
        integrity_text);
    if (stored) {
        accept();
    }
}

// Sets opt_cat, from which cat_var() and _selected_category_id() read; the caller still has to
// place the menu in a layout.
void LinkDialogBase::_new_category_menu(QWidget* parent, const QStringList& choices)
{
    opt_cat = styled_option_menu(parent);
    opt_cat->setObjectName(QStringLiteral("opt_cat"));
    opt_cat->setAccessibleName(t(QStringLiteral("category")));
    opt_cat->addItems(choices);
}

// Comes last in a derived constructor: the size is measured from the finished form, and e_title
// must exist. show() does not wait, so the constructor returns with the dialog open.
void LinkDialogBase::_show_built()
{
    _fit_to_contents();
    show();
    e_title->setFocus();
}

// True only when a new file was taken. Cancelling or an oversized picture leaves
// selected_image_src and the label as they were.
bool LinkDialogBase::_ask_for_image()
{
    const auto path = seam().get_open_file_name(this, t(QStringLiteral("choose_image")), IMAGE_FILTER);
    if (!path || path->isEmpty()) {
        return false;
    }
    const QSize declared = declared_picture_size(*path);
    // The product is computed in 64 bits, since 50000 x 50000 is 2,500,000,000 and exceeds a
    // 32-bit int. A file whose size cannot be read passes this test, and its failure shows up
    // later, in the preview or the import.
    if (declared.isValid() &&
        static_cast<qint64>(declared.width()) * declared.height() > MAX_PICTURE_PIXELS) {
        // Refused before anything is copied, so the choice stays as it was.
        report_error(this,
                     t(QStringLiteral("picture_too_large")).arg(declared.width()).arg(declared.height()));
        return false;
    }
    // Only the path is remembered here; the file is imported when the link is saved.
    selected_image_src = *path;
    img_label->setText(QFileInfo(*path).fileName());
    return true;
}

// False means that the file could not be read as a picture; the preview is then untouched and the
// caller decides what to show.
bool LinkDialogBase::_preview_file(const QString& path)
{
    const QImage image = read_picture(path, QSize(PREVIEW_SIZE, PREVIEW_SIZE)).image;
    if (image.isNull()) {
        return false;
    }
    _show_preview(image);
    return true;
}

void LinkDialogBase::_show_preview(const QImage& image)
{
    const QImage fitted =
        shrink_to_fit(image.convertToFormat(QImage::Format_RGBA8888), PREVIEW_SIZE, PREVIEW_SIZE);
    // The pixmap is made for the pixel ratio of the screen the dialog is on, so the preview stays
    // sharp on scaled displays.
    _preview_pixmap = display_pixmap(fitted, QSize(PREVIEW_SIZE, PREVIEW_SIZE), devicePixelRatioF());
    preview->setText(QString());
    preview->setPixmap(_preview_pixmap);
}

void LinkDialogBase::_clear_preview(const QString& text)
{
    _preview_pixmap = QPixmap();
    preview->clear();
    preview->setText(text);
}

// Lets no exception out, as it runs inside Qt event handlers. A separate flag records the failure,
// because an exception's text may be empty.
bool LinkDialogBase::_run_save(const std::function<void()>& body, const QString& integrity_text)
{
    _saving = true;
    bool failed = true;
    QString failure;
    try {
        body();
        failed = false;
    } catch (const IntegrityError& e) {
        // The caller's wording replaces the exception's own text only when it gave one.
        failure = integrity_text.isEmpty() ? QString::fromUtf8(e.what()) : integrity_text;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("Unknown error");
    }
    // Reset before anything else happens, so that reject() works again by the time the message is
    // shown.
    _saving = false;
    if (!failed) {
        return true;
    }
    report_error(this, failure);
    return false;
}

void LinkDialogBase::keyPressEvent(QKeyEvent* event)
{
    // Handled here because QDialog would use Enter to click its default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        save();
        return;
    }
    QDialog::keyPressEvent(event);
}

void LinkDialogBase::reject()
{
    // While a save waits for the network the window takes no requests to close.
    if (_saving) {
        return;
    }
    QDialog::reject();
}

}  // namespace pellio
