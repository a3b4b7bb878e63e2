/*
 * Implements the dialogs that add a link and edit a stored one, on top of LinkDialogBase. Each
 * constructor prepares the window, loads the categories, builds the form row by row and shows it.
 * In both, selected_image_src is a newly chosen file that is imported only on saving; the edit
 * dialog also keeps current_rel_image, the picture already stored with the link. Each save()
 * passes _save_link() a function that settles the picture first and then writes the link, and an
 * exception from it ends up as a message over the open dialog.
 */
#include "pellio/ui/dialogs/link_dialogs.h"

#include "pellio/core/foundation/error_report.h"
#include "pellio/core/foundation/errors.h"
#include "pellio/core/foundation/i18n.h"
#include "pellio/core/foundation/ignore_failure.h"
#include "pellio/core/foundation/seam.h"
#include "pellio/core/foundation/url_text.h"
#include "pellio/core/library/library.h"
#include "pellio/core/links/link_modes.h"
#include "pellio/ui/dialogs/category_dialog.h"
#include "pellio/ui/dialogs/dialog_common.h"
#include "pellio/ui/images/assets.h"
#include "pellio/ui/style/metrics.h"
#include "pellio/ui/style/rounded_frame.h"
#include "pellio/ui/style/styled_button.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace pellio {

namespace {

// The site's own icon for a new link without a picture; any failure means no icon.
std::optional<QString> site_icon_for(AssetManager* assets, const QString& url)
{
    // Stays empty when the fetch throws, so the caller cannot tell a failure from a site without
    // an icon and stores the link either way.
    std::optional<QString> icon;
    // The link is worth saving without its site's icon.
    ignore_failure([&] { icon = assets->fetch_site_icon(ensure_url(url)); });
    return icon;
}

QString file_name_of(const QString& path)
{
    return QFileInfo(path).fileName();
}

}  // namespace

// ---- AddLinkDialog ----

AddLinkDialog::AddLinkDialog(QWidget* parent, Session* session) : LinkDialogBase(parent, session)
{
    setObjectName(QStringLiteral("add_link_dialog"));
    prepare_dialog(this, t(QStringLiteral("add_link_title")), 540, 420);
    // Must come before _new_category_menu(), and it also fills cat_map, through which the chosen
    // name becomes an id on saving.
    const QStringList choices = _load_category_choices();
    _build_frame(t(QStringLiteral("add_link_title")));

    _add_caption(t(QStringLiteral("title")), 16);
    e_title = styled_entry(_form, QStringLiteral("e.g. Company Portal"), t(QStringLiteral("title")));
    e_title->setObjectName(QStringLiteral("e_title"));
    _add_row_widget(e_title);

    _add_caption(t(QStringLiteral("url")), 12);
    e_url = styled_entry(_form, QStringLiteral("https://..."), t(QStringLiteral("url")));
    e_url->setObjectName(QStringLiteral("e_url"));
    _add_row_widget(e_url);

    _add_caption(t(QStringLiteral("category")), 12);
    QWidget* cat_row = _new_row();
    auto* cat_layout = static_cast<QHBoxLayout*>(cat_row->layout());
    _new_category_menu(cat_row, choices);
    opt_cat->setCurrentIndex(0);
    cat_layout->addWidget(opt_cat, 1);
    cat_layout->addSpacing(8);
    auto* btn_add_category = new NeonButton(cat_row, t(QStringLiteral("add_category")));
    btn_add_category->setObjectName(QStringLiteral("btn_add_category"));
    btn_add_category->setFixedWidth(ACTION_BUTTON_WIDTH);
    connect(btn_add_category, &QAbstractButton::clicked, this, [this] { add_category_inline(); });
    cat_layout->addWidget(btn_add_category);

    _add_picture_section(t(QStringLiteral("no_image_selected")));
    _add_choose_image_button();

    _show_built();
}

void AddLinkDialog::choose_image()
{
    if (!_ask_for_image() || !selected_image_src) {
        return;
    }
    // A failed preview does not withdraw the choice: the file stays selected and saving still
    // tries to import it.
    if (!_preview_file(*selected_image_src)) {
        _clear_preview(QStringLiteral("(Preview failed)"));
    }
}

void AddLinkDialog::add_category_inline()
{
    const auto answer = seam().get_text(this, t(QStringLiteral("add_category")),
                                        t(QStringLiteral("category")) + QStringLiteral(": "));
    if (!answer || answer->isEmpty()) {
        return;
    }
    // "  Work  " becomes "Work", and input of nothing but spaces ends here without a message. The
    // trimmed name is also what the refilled menu is searched for.
    const QString name = answer->trimmed();
    if (name.isEmpty()) {
        return;
    }
    // The failure has already been shown by then, and the menu keeps its entries and its current
    // choice.
    if (!add_category_reporting(this, *db, name)) {
        return;
    }
    run_reporting(this, [this, &name] {
        const QStringList choices = _load_category_choices();
        // A QComboBox always takes new items, so it is refilled in place rather than rebuilt.
        opt_cat->clear();
        opt_cat->addItems(choices);
        // Refilling the menu loses the earlier choice, so the new category is selected by name; if
        // it is not found, the first entry is used.
        const int index = opt_cat->findText(name);
        opt_cat->setCurrentIndex(index >= 0 ? index : 0);
    });
}

void AddLinkDialog::save()
{
    _save_link(
        std::nullopt,
        [this](const QString& title, const QString& url, std::optional<qint64> category_id) {
            // The picture comes first, so a failed save leaves its copy (or icon) behind.
            std::optional<QString> image;
            // A chosen picture is used without contacting the site; the icon is fetched only when
            // there is none.
            if (selected_image_src) {
                image = assets->import_image(*selected_image_src);
            } else {
                // The window blocks on the network for up to the discovery's deadline.
                const BusyScope busy(this, t(QStringLiteral("fetching_site_icon")));
                // The busy state ends with this block, so the buttons and the cursor are back to
                // normal before the link is written.
                image = site_icon_for(assets, url);
            }
            db->add_link(title, url, category_id, image);
        },
        QStringLiteral("That category name already exists."));
}

// ---- EditLinkDialog ----

EditLinkDialog::EditLinkDialog(QWidget* parent, Session* session, qint64 link_id)
    : LinkDialogBase(parent, session), link_id(link_id)
{
    const auto link = db->db().get_link(link_id);
    if (!link) {
        // Thrown before any widget is built or shown, so whoever creates the dialog must be ready
        // to catch it.
        throw InvalidValueError("Link not found");
    }
    selected_image_src.reset();
    // Starts as the stored picture. Unless it is cleared or another file is chosen, save() writes
    // the same value back.
    current_rel_image = link->image_path;

    setObjectName(QStringLiteral("edit_link_dialog"));
    prepare_dialog(this, t(QStringLiteral("edit")) + QStringLiteral(": ") + link->title, 540, 460);
    const QStringList choices = _load_category_choices();
    _build_frame(t(QStringLiteral("edit")) + u' ' + t(QStringLiteral("add_link_title")));

    _add_caption(t(QStringLiteral("title")), 16);
    e_title = styled_entry(_form, QString(), t(QStringLiteral("title")));
    e_title->setObjectName(QStringLiteral("e_title"));
    e_title->setText(link->title);
    _add_row_widget(e_title);

    _add_caption(t(QStringLiteral("url")), 12);
    e_url = styled_entry(_form, QString(), t(QStringLiteral("url")));
    e_url->setObjectName(QStringLiteral("e_url"));
    e_url->setText(link->url);
    _add_row_widget(e_url);

    _add_caption(t(QStringLiteral("category")), 12);
    _new_category_menu(_form, choices);
    if (!link->category_id) {
        // A link without a category keeps none unless another is chosen: a save that changes
        // nothing must not move it into the first category.
        opt_cat->insertItem(0, CategoryFilter::uncategorized().text());
        // Makes _selected_category_id() treat entry 0 as no category. The flag is right only while
        // that entry stays first.
        _uncategorized_first = true;
    }
    // With the entries "General" and "Work", a link in "Work" gets index 1. A link without a
    // category gives -1 and so falls to 0, the entry inserted above.
    const int index = link->category_id && link->category_name ? opt_cat->findText(*link->category_name) : -1;
    opt_cat->setCurrentIndex(index >= 0 ? index : 0);
    _add_row_widget(opt_cat);

    // An empty stored path counts as no picture for the label.
    const bool has_image = current_rel_image && !current_rel_image->isEmpty();
    _add_picture_section(has_image ? file_name_of(*current_rel_image)
                                   : t(QStringLiteral("no_image_selected")));
    // The buttons join the row that holds the picture's name, so _add_picture_section() must have
    // run. Delete is added first and so stands left of the choose button.
    QWidget* row = img_label->parentWidget();
    auto* btn_delete = new DangerButton(row, t(QStringLiteral("delete")));
    btn_delete->setObjectName(QStringLiteral("btn_delete_image"));
    btn_delete->setFixedWidth(110);
    connect(btn_delete, &QAbstractButton::clicked, this, [this] { clear_image(); });
    _add_picture_button(btn_delete, 10);
    _add_choose_image_button();

    _refresh_preview();
    _show_built();
}

void EditLinkDialog::choose_image()
{
    if (!_ask_for_image()) {
        return;
    }
    _refresh_preview();
}

// Forgets both the new choice and the stored picture, so that neither comes back in the preview or
// on saving. The library is not touched until save(), so Cancel still keeps the picture.
void EditLinkDialog::clear_image()
{
    selected_image_src.reset();
    current_rel_image.reset();
    img_label->setText(t(QStringLiteral("no_image_selected")));
    _refresh_preview();
}

// Tries the new choice, then the stored picture, and empties the preview when neither can be
// shown.
void EditLinkDialog::_refresh_preview()
{
    if (selected_image_src && _preview_file(*selected_image_src)) {
        return;
    }
    if (current_rel_image) {
        if (const auto image = assets->load_image(current_rel_image, QSize(PREVIEW_SIZE, PREVIEW_SIZE))) {
            _show_preview(*image);
            return;
        }
    }
    _clear_preview();
}

void EditLinkDialog::save()
{
    _save_link(
        link_id,
        [this](const QString& title, const QString& url, std::optional<qint64> category_id) {
            // Three outcomes: an untouched picture keeps its stored path, a cleared one is stored
            // as none, and a newly chosen file replaces either with the result of its import.
            std::optional<QString> image = current_rel_image;
            if (selected_image_src) {
                image = assets->import_image(*selected_image_src);
            }
            db->update_link(link_id, title, url, category_id, image);
        },
        QString());
}

}  // namespace pellio
