#pragma once

#include "pellio/core/links/link_modes.h"
#include "pellio/core/storage/rows.h"

#include <QString>
#include <QStringList>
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

}  // namespace pellio
