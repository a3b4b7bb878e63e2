/*
 * Translates the view mode, sort mode and category filter to their texts and back, using the same
 * constants in both directions. Mode texts must match exactly, and an unknown one gives no value.
 * The category filter has no such failure: a text that is not reserved is taken as a category
 * name.
 */
#include "pellio/core/links/link_modes.h"

#include <array>
#include <cstddef>

namespace pellio {

namespace {

// Indexed by the enum's value, so the order must follow ViewMode: desktop is 0, list is 1.
constexpr std::array<QLatin1StringView, 2> VIEW_TEXTS = {QLatin1StringView("Desktop"),
                                                         QLatin1StringView("List")};
// Follows the order of SortMode in the same way.
constexpr std::array<QLatin1StringView, 2> SORT_TEXTS = {QLatin1StringView("Newest"),
                                                         QLatin1StringView("Category")};
constexpr QLatin1StringView ALL_TEXT("All");
constexpr QLatin1StringView UNCATEGORIZED_TEXT("Uncategorized");

// The position of the match becomes the enum value: "List" is found at 1 and gives ViewMode::list,
// while "list" matches nothing because letter case counts.
template <typename Mode, std::size_t N>
std::optional<Mode> parse_mode(const std::array<QLatin1StringView, N>& texts, const QString& text)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (text == texts[i]) {
            return static_cast<Mode>(i);
        }
    }
    return std::nullopt;
}

}  // namespace

QLatin1StringView view_mode_text(ViewMode mode)
{
    return VIEW_TEXTS[static_cast<std::size_t>(mode)];
}

std::optional<ViewMode> parse_view_mode(const QString& text)
{
    return parse_mode<ViewMode>(VIEW_TEXTS, text);
}

QLatin1StringView sort_mode_text(SortMode mode)
{
    return SORT_TEXTS[static_cast<std::size_t>(mode)];
}

std::optional<SortMode> parse_sort_mode(const QString& text)
{
    return parse_mode<SortMode>(SORT_TEXTS, text);
}

QString CategoryFilter::text() const
{
    switch (_kind) {
        case Kind::all:
            return ALL_TEXT;
        case Kind::uncategorized:
            return UNCATEGORIZED_TEXT;
        case Kind::named:
            break;
    }
    return _name;
}

CategoryFilter parse_category_filter(const QString& text)
{
    // The reserved texts are tested before names, so a filter made with named("All") comes back as
    // all() after passing through text().
    if (text.isEmpty() || text == ALL_TEXT) {
        return CategoryFilter::all();
    }
    if (text == UNCATEGORIZED_TEXT) {
        return CategoryFilter::uncategorized();
    }
    return CategoryFilter::named(text);
}

}  // namespace pellio
