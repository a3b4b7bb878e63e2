#pragma once

#include "pellio/core/links/link_modes.h"
#include "pellio/core/storage/rows.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace pellio {

// The category filter's choices: "All", "Uncategorized", then every category name in the order
// given, each text once (the first occurrence wins, letter case counts).
QStringList category_filter_choices(const std::vector<CategoryRow>& categories);

// Keeps the rows that the filter shows.
void filter_by_category(std::vector<LinkRow>& rows, const CategoryFilter& filter);

// Keeps the rows whose title or stored URL contains the trimmed search text, compared after full
// Unicode case folding. An empty or blank text keeps everything. Each row is folded once.
void search_links(std::vector<LinkRow>& rows, const QString& text);

// Stable sort by (category name, title), both lower-cased, in code point order; links without a
// category come first and equal keys keep their order.
void sort_by_category(std::vector<LinkRow>& rows);

// The keys of that sort, made one row at a time as the rows arrive (a render makes them while it
// reads), then the sort itself. Each distinct category name is lower-cased once.
class CategorySortKeys {
public:
    // The key of the next row, in the order of the rows to sort.
    void add(const LinkRow& row);
    // Sorts rows, the i-th of which had the i-th key added; the keys are used up.
    void sort(std::vector<LinkRow>& rows);
    // The same order as indices into the rows the keys were made for; the keys are used up.
    std::vector<std::uint32_t> order();

private:
    struct Key {
        QString category;
        QString title;
    };
    std::vector<Key> _keys;
    QHash<QString, QString> _categories;
};

}  // namespace pellio
