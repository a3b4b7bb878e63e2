#pragma once

#include <QLatin1StringView>
#include <QString>
#include <optional>

namespace pellio {

// How the links page shows its links. The texts ("Desktop", "List") are the values of the view
// switch; code compares the enum.
enum class ViewMode : unsigned char { desktop, list };

// The order of the links: as the database gives them (newest first) or by category and title.
enum class SortMode : unsigned char { newest, category };

QLatin1StringView view_mode_text(ViewMode mode);
std::optional<ViewMode> parse_view_mode(const QString& text);
QLatin1StringView sort_mode_text(SortMode mode);
std::optional<SortMode> parse_sort_mode(const QString& text);

// Which links the category filter keeps: all of them, those without a category, or those of
// exactly one category name (letter case counts).
class CategoryFilter {
public:
    enum class Kind : unsigned char { all, uncategorized, named };

    static CategoryFilter all() { return CategoryFilter(Kind::all, QString()); }
    static CategoryFilter uncategorized() { return CategoryFilter(Kind::uncategorized, QString()); }
    static CategoryFilter named(const QString& name) { return CategoryFilter(Kind::named, name); }

    Kind kind() const { return _kind; }
    // The category name of a named filter; empty otherwise.
    const QString& name() const { return _name; }
    // The filter menu's text: "All", "Uncategorized" or the name.
    QString text() const;

    bool operator==(const CategoryFilter&) const = default;

private:
    CategoryFilter(Kind kind, QString name) : _kind(kind), _name(std::move(name)) {}

    Kind _kind;
    QString _name;
};

// The filter a menu text stands for: "" and "All" keep everything, "Uncategorized" the links
// without a category (a category of that name cannot be chosen), any other text that name.
CategoryFilter parse_category_filter(const QString& text);

}  // namespace pellio
