/*
 * Offers a shared, read-only list of links to Qt views as a prefix that grows. reset installs a
 * list with nothing showable, show_up_to lengthens the prefix and announces the inserted rows, and
 * rowCount and data look no further than _shown. Changed links therefore need a new list through
 * reset.
 */
#include "pellio/core/links/link_list_model.h"

namespace pellio {

LinkListModel::LinkListModel(QObject* parent) : QAbstractListModel(parent) {}

void LinkListModel::reset(Rows rows)
{
    beginResetModel();
    _rows = std::move(rows);
    _shown = 0;
    endResetModel();
}

void LinkListModel::clear()
{
    reset(nullptr);
}

void LinkListModel::show_up_to(int end)
{
    // total() is 0 without a list, so nothing becomes showable then. With 50 rows and 20 shown, an
    // end of 80 becomes 50 and rows 20 to 49 are inserted.
    end = qMin(end, total());
    if (end <= _shown) {
        return;
    }
    // Qt expects the last row inclusive, hence end - 1, and the count must change between the
    // begin and end calls.
    beginInsertRows(QModelIndex(), _shown, end - 1);
    _shown = end;
    endInsertRows();
}

int LinkListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so a valid parent has no children.
    return parent.isValid() ? 0 : _shown;
}

QVariant LinkListModel::data(const QModelIndex& index, int role) const
{
    // Also protects row(), which dereferences _rows unchecked: _shown stays 0 while there is no
    // list.
    if (!index.isValid() || index.row() < 0 || index.row() >= _shown) {
        return {};
    }
    const LinkRow& r = row(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return r.title;
        case Qt::ToolTipRole:
        case UrlRole:
            return r.url;
        case IdRole:
            return r.id;
        case ImagePathRole:
            return r.image_path ? QVariant(*r.image_path) : QVariant();
        case CategoryRole:
            return r.category_name ? QVariant(*r.category_name) : QVariant();
        case MetaRole:
            return meta_text(r);
        default:
            return {};
    }
}

QHash<int, QByteArray> LinkListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(IdRole, "id");
    names.insert(UrlRole, "url");
    names.insert(ImagePathRole, "image_path");
    names.insert(CategoryRole, "category_name");
    names.insert(MetaRole, "meta");
    return names;
}

QString LinkListModel::meta_text(const LinkRow& row)
{
    const QString category = row.category_name.value_or(QString());
    // A category whose name is empty reads the same as no category.
    QString meta = category.isEmpty() ? QStringLiteral("Uncategorized") : category;
    meta += u"  \u2022  ";
    meta += row.url;
    return meta;
}

}  // namespace pellio
