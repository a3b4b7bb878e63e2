#pragma once

// What the link dialog tests read that has no widget of its own; widgets are found by name.

#include "pellio/ui/dialogs/link_dialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace pellio {

struct LinkDialogTestAccess {
    static const QHash<QString, qint64>& cat_map(const LinkDialogBase* d) { return d->cat_map; }
    static const std::optional<QString>& selected_image_src(const LinkDialogBase* d)
    {
        return d->selected_image_src;
    }
    static qint64 link_id(const EditLinkDialog* d) { return d->link_id; }
    // Forgets the stored picture and redraws the preview, as if the file had gone.
    static void forget_stored_picture(EditLinkDialog* d)
    {
        d->current_rel_image.reset();
        d->_refresh_preview();
    }
};

namespace testing {

inline QLineEdit* e_title(const QDialog* d)
{
    return d->findChild<QLineEdit*>(QStringLiteral("e_title"));
}
inline QLineEdit* e_url(const QDialog* d)
{
    return d->findChild<QLineEdit*>(QStringLiteral("e_url"));
}
inline QComboBox* opt_cat(const QDialog* d)
{
    return d->findChild<QComboBox*>(QStringLiteral("opt_cat"));
}
inline QLabel* img_label(const QDialog* d)
{
    return d->findChild<QLabel*>(QStringLiteral("img_label"));
}
inline QLabel* preview(const QDialog* d)
{
    return d->findChild<QLabel*>(QStringLiteral("preview"));
}

}  // namespace testing

}  // namespace pellio
