#pragma once

#include <QDialog>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace pellio {

class Library;
class Session;
class AssetManager;
class PageTitleFetch;
class RoundedFrame;

// What the add and edit dialogs share: the form, the category choices, the picture preview,
// and the keys (Return saves; Escape, Cancel and the close button leave without saving).
class LinkDialogBase : public QDialog {
    Q_OBJECT
public:
    // The picture preview's side, in logical pixels.
    static constexpr int PREVIEW_SIZE = 128;

    // The chosen category name.
    QString cat_var() const;

    virtual void save() = 0;
    virtual void choose_image() = 0;
    // Leaves without saving (Cancel, Escape, the close button); ignored while a save is running.
    void reject() override;

    // The file filter of the picture chooser.
    static const QString IMAGE_FILTER;

signals:
    // After a successful save, before the dialog closes.
    void saved();

protected:
    friend struct LinkDialogTestAccess;

    LinkDialogBase(QWidget* parent, Session* session);

    // The library (storage, undo history, change signals), not a database connection.
    Library* db;
    AssetManager* assets;

    std::optional<QString> selected_image_src;
    // Category name to id; empty when the database has no category at all.
    QHash<QString, qint64> cat_map;

    QLineEdit* e_title = nullptr;
    QLineEdit* e_url = nullptr;
    QComboBox* opt_cat = nullptr;
    // The menu starts with "Uncategorized", which stands for no category (even beside a category
    // of that name).
    bool _uncategorized_first = false;
    QLabel* img_label = nullptr;
    QLabel* preview = nullptr;

    // Reads the categories: their names in the database's order (or just "General"), and cat_map.
    QStringList _load_category_choices();
    std::optional<qint64> _selected_category_id() const;

    // Heading, form panel and the Save/Cancel row; the caller fills `_form`.
    void _build_frame(const QString& heading);
    void _add_caption(const QString& text, int top);
    void _add_row_widget(QWidget* widget);
    QWidget* _new_row();
    // The image caption, the picture row (label plus `buttons` from the right) and the preview.
    void _add_picture_section(const QString& label_text);
    // Grows the fixed window when its contents need more room than its nominal size.
    void _fit_to_contents();
    void _add_picture_button(QWidget* button, int gap_right);
    // The rightmost button of the picture row, calling choose_image.
    void _add_choose_image_button();
    // The category menu `opt_cat`, filled with `choices`, in `parent`.
    void _new_category_menu(QWidget* parent, const QStringList& choices);
    // Sizes the built window, shows it and puts the focus in the title.
    void _show_built();

    // Asks for a picture file and makes it the chosen one; false when the user chose none.
    bool _ask_for_image();
    // Shows a file shrunk to fit 128 x 128; false when it cannot be decoded.
    bool _preview_file(const QString& path);
    void _show_preview(const QImage& image);
    void _clear_preview(const QString& text = QString());

    // Runs a save step, reporting its failure; true when it succeeded.
    bool _run_save(const std::function<void()>& body, const QString& integrity_text);
    // The save both dialogs share: asks about a known address (other than `own_id`'s), stores the
    // trimmed fields through `store`, announces saved() and closes; a failure keeps it open.
    void _save_link(std::optional<qint64> own_id,
                    const std::function<void(const QString& title, const QString& url,
                                             std::optional<qint64> category_id)>& store,
                    const QString& integrity_text);

    // For as long as it lives, a save waits for something slow: the status line says what, Save
    // and Cancel are disabled and the wait cursor is up.
    class BusyScope {
    public:
        BusyScope(LinkDialogBase* dialog, const QString& status);
        ~BusyScope();
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        QPointer<LinkDialogBase> _dialog;
    };

    void keyPressEvent(QKeyEvent* event) override;

    RoundedFrame* _form = nullptr;
    QVBoxLayout* _form_layout = nullptr;
    QVBoxLayout* _outer = nullptr;
    QHBoxLayout* _picture_row = nullptr;
    QPixmap _preview_pixmap;
    bool _saving = false;
    QLabel* _status = nullptr;
    std::vector<QWidget*> _action_buttons;
};

// Adds a link; shows itself window-modal over `parent` and returns at once.
class AddLinkDialog : public LinkDialogBase {
    Q_OBJECT
public:
    AddLinkDialog(QWidget* parent, Session* session);

    void choose_image() override;
    void add_category_inline();
    void save() override;

    // Fills in an address brought from the browser and, while the title box is empty, fetches
    // the page's title into it (title_fetch.cpp).
    void fill_address(const QString& url);

private:
    friend struct LinkDialogTestAccess;

    void _title_arrived(const QString& title);

    PageTitleFetch* _title_fetch = nullptr;
    // The title box when the fetch started: anything else when it answers was typed meanwhile.
    QString _title_started_from;
};

// Edits a link; throws InvalidValueError "Link not found" (leaving no window) when it is gone.
class EditLinkDialog : public LinkDialogBase {
    Q_OBJECT
public:
    EditLinkDialog(QWidget* parent, Session* session, qint64 link_id);

    void choose_image() override;
    void clear_image();
    void save() override;

private:
    friend struct LinkDialogTestAccess;

    void _refresh_preview();

    qint64 link_id;
    // The picture the link keeps: the stored one at first, none after clear_image.
    std::optional<QString> current_rel_image;
};

}  // namespace pellio
