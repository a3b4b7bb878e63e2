#pragma once

#include "pellio/core/storage/rows.h"

#include <QAbstractListModel>
#include <memory>
#include <vector>

namespace pellio {

// The links one render shows, in display order. A render hands over all its rows at once; its chunks
// then make them showable a few at a time, so a view sees rowCount() grow by rows inserted at the
// end and never has to look at a row that is not yet its turn.
class LinkListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using Rows = std::shared_ptr<const std::vector<LinkRow>>;

    enum Role : int {
        IdRole = Qt::UserRole + 1,
        UrlRole,
        ImagePathRole,
        CategoryRole,
        // "Category  •  url", with "Uncategorized" for a link without a category.
        MetaRole,
    };

    explicit LinkListModel(QObject* parent = nullptr);

    // A new render's rows, none of them showable yet.
    void reset(Rows rows);
    // Nothing to show (the empty state).
    void clear();
    // Makes rows up to (excluding) end showable; a smaller end changes nothing.
    void show_up_to(int end);

    const Rows& rows() const { return _rows; }
    int total() const { return _rows ? static_cast<int>(_rows->size()) : 0; }
    const LinkRow& row(int index) const { return (*_rows)[static_cast<std::size_t>(index)]; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    static QString meta_text(const LinkRow& row);

private:
    Rows _rows;
    int _shown = 0;
};

}  // namespace pellio
