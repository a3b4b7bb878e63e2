/*
 * Narrows and orders lists of link rows in memory. The filter and the search erase rows in place
 * and keep the order of the rest. The category sort works in two steps: CategorySortKeys collects
 * one lower-cased key per row, then turns the keys into an index order by which the rows are
 * moved.
 */
#include "pellio/core/links/link_filter.h"

#include "pellio/core/foundation/text_fold.h"

#include <QSet>
#include <algorithm>
#include <numeric>

namespace pellio {

QStringList category_filter_choices(const std::vector<CategoryRow>& categories)
{
    QStringList choices{CategoryFilter::all().text(), CategoryFilter::uncategorized().text()};
    // Starts with the two fixed texts, so a category called "All" or "Uncategorized" adds no
    // second entry.
    QSet<QString> seen(choices.begin(), choices.end());
    for (const CategoryRow& c : categories) {
        if (!seen.contains(c.name)) {
            seen.insert(c.name);
            choices.append(c.name);
        }
    }
    return choices;
}

void filter_by_category(std::vector<LinkRow>& rows, const CategoryFilter& filter)
{
    switch (filter.kind()) {
        case CategoryFilter::Kind::all:
            return;
        case CategoryFilter::Kind::uncategorized:
            std::erase_if(rows, [](const LinkRow& r) { return r.category_name.has_value(); });
            return;
        case CategoryFilter::Kind::named:
            std::erase_if(rows, [&filter](const LinkRow& r) {
                // A row without a category compares as an empty name.
                return r.category_name.value_or(QString()) != filter.name();
            });
            return;
    }
}

void search_links(std::vector<LinkRow>& rows, const QString& text)
{
    const QString query = text.trimmed();
    if (query.isEmpty()) {
        return;
    }
    const QString needle = fold_case(query);
    // The URL is folded only when the title does not match.
    std::erase_if(rows, [&needle](const LinkRow& r) {
        return !fold_case(r.title).contains(needle) && !fold_case(r.url).contains(needle);
    });
}

void sort_by_category(std::vector<LinkRow>& rows)
{
    CategorySortKeys keys;
    for (const LinkRow& r : rows) {
        keys.add(r);
    }
    keys.sort(rows);
}

void CategorySortKeys::add(const LinkRow& row)
{
    const QString category = row.category_name.value_or(QString());
    auto it = _categories.constFind(category);
    if (it == _categories.constEnd()) {
        it = _categories.insert(category, lower_full(category));
    }
    // Category names repeat across rows, so their lower-cased form comes from the hash; titles are
    // lower-cased each time.
    _keys.push_back({*it, lower_full(row.title)});
}

// Entry k is the index of the row to show at place k. Rows (B, x), (no category, y), (b, a) give
// 1, 2, 0: the empty category leads, then "a" comes before "x".
std::vector<std::uint32_t> CategorySortKeys::order()
{
    const std::vector<Key> keys = std::move(_keys);
    // A moved-from vector has no guaranteed content; clearing it lets new keys be added from zero.
    _keys.clear();
    std::vector<std::uint32_t> order(keys.size());
    std::iota(order.begin(), order.end(), std::uint32_t{0});
    std::stable_sort(order.begin(), order.end(), [&keys](std::uint32_t a, std::uint32_t b) {
        const int c = compare_code_points(keys[a].category, keys[b].category);
        if (c != 0) {
            return c < 0;
        }
        return compare_code_points(keys[a].title, keys[b].title) < 0;
    });
    return order;
}

void CategorySortKeys::sort(std::vector<LinkRow>& rows)
{
    if (_keys.size() != rows.size()) {
        // Not the rows the keys were made for: made again from the rows themselves.
        _keys.clear();
        // Cannot loop: it makes a new key object with one key per row, so the sizes match there.
        sort_by_category(rows);
        return;
    }
    std::vector<LinkRow> sorted;
    sorted.reserve(rows.size());
    for (const std::uint32_t i : order()) {
        // Each index occurs once in the order, so no row is moved from twice.
        sorted.push_back(std::move(rows[i]));
    }
    rows = std::move(sorted);
}

}  // namespace pellio
