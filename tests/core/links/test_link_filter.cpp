// Case folding, code point order and the links page's filter, search and sort on plain rows.
#include "pellio/core/foundation/text_fold.h"
#include "pellio/core/links/link_filter.h"
#include "pellio/core/links/link_search_cache.h"

#include <gtest/gtest.h>

namespace pellio {
namespace {

// Tests the text functions and the links page's filter, search and sort on rows built by hand,
// without a library or a window. row() makes a link with just the fields these functions look at,
// and ids() reduces a result to its ids, so one comparison checks both which links were kept and
// their order. The list functions change the vector they are given, so the table tests hand each
// case a copy. The cache test goes further and keeps one LinkSearchCache across several searches,
// to see that an edit replaces what it remembered.
LinkRow row(qint64 id, const QString& title, const QString& url = QStringLiteral("https://x.example"),
            std::optional<QString> category = std::nullopt)
{
    LinkRow r;
    r.id = id;
    r.title = title;
    r.url = url;
    r.category_name = std::move(category);
    return r;
}

// Keeps the order of the rows, so the sort test can use it as well as the filters.
std::vector<qint64> ids(const std::vector<LinkRow>& rows)
{
    std::vector<qint64> out;
    out.reserve(rows.size());
    for (const LinkRow& r : rows) {
        out.push_back(r.id);
    }
    return out;
}

// The two mappings serve different needs: folding makes "STRASSE" and "Straße" the same text,
// while lower-casing keeps them apart. A search built on one finds other things than a search
// built on the other.
TEST(TextFold, FullFoldingAndLowerCase)
{
    struct Case {
        const char* in;
        const char* folded;
        const char* lowered;
    };
    const Case cases[] = {
        {"STRASSE", "strasse", "strasse"},
        {"Straße", "strasse", "straße"},                        // folding expands ß, lower-casing keeps it
        {"ΣΊΣΥΦΟΣ", "σίσυφοσ", "σίσυφος"},                      // final sigma only in the lower-case mapping
        {"\u0130stanbul", "i\u0307stanbul", "i\u0307stanbul"},  // dotted capital I: i + combining dot
        {"\u212A", "k", "k"},                                   // Kelvin sign
        {"ÅNGSTRÖM", "ångström", "ångström"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(fold_case(QString::fromUtf8(c.in)), QString::fromUtf8(c.folded));
        EXPECT_EQ(lower_full(QString::fromUtf8(c.in)), QString::fromUtf8(c.lowered));
    }
}

TEST(TextFold, CodePointOrderPutsAstralCharactersLast)
{
    // In UTF-16 this character is the pair D83D DE00. Its first unit is below FF21, so comparing
    // unit by unit would put it before the fullwidth letter, although 1F600 is the larger code
    // point.
    const QString astral = QString::fromUcs4(U"\U0001F600");
    const QString high_bmp = QString::fromUcs4(U"\uFF21");
    EXPECT_LT(compare_code_points(high_bmp, astral), 0);  // UTF-16 unit order would say the opposite
    EXPECT_GT(compare_code_points(astral, high_bmp), 0);
    EXPECT_LT(compare_code_points(u"a", u"b"), 0);
    // A text that is the start of another comes before it.
    EXPECT_LT(compare_code_points(u"a", u"ab"), 0);
    EXPECT_EQ(compare_code_points(u"", u""), 0);
    EXPECT_LT(compare_code_points(u"", u"a"), 0);
}

TEST(LinkFilter, ChoicesKeepFirstOccurrenceAndCase)
{
    const std::vector<CategoryRow> cats = {
        {1, "All"}, {2, "Uncategorized"}, {3, "Work"}, {4, "work"}, {5, "Zed"}};
    // "All" and "Uncategorized" are fixed choices that lead the list, as the call without
    // categories shows. A category of the same name adds no second entry, while "Work" and "work"
    // differ in case and both stay.
    EXPECT_EQ(category_filter_choices(cats), QStringList({"All", "Uncategorized", "Work", "work", "Zed"}));
    EXPECT_EQ(category_filter_choices({}), QStringList({"All", "Uncategorized"}));
}

TEST(LinkFilter, CategoryChoice)
{
    // Row 3 has no category at all, whereas row 4 is in a category that happens to be called
    // "Uncategorized". The two must not be mixed up.
    const std::vector<LinkRow> all = {row(1, "a", "u", "Work"), row(2, "b", "u", "work"), row(3, "c"),
                                      row(4, "d", "u", "Uncategorized"), row(5, "e", "u", "")};
    struct Case {
        const char* choice;
        std::vector<qint64> kept;
    };
    const Case cases[] = {
        {"", {1, 2, 3, 4, 5}},  {"All", {1, 2, 3, 4, 5}},
        {"Uncategorized", {3}},  // the links without a category, not the category of that name
        {"Work", {1}},          {"work", {2}},
        {"Nothing", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        // A new copy for each case, because the filter removes rows from the vector itself.
        auto rows = all;
        filter_by_category(rows, parse_category_filter(QString::fromUtf8(c.choice)));
        EXPECT_EQ(ids(rows), c.kept);
    }
}

TEST(LinkFilter, SearchTrimsAndFoldsTitlesAndStoredUrls)
{
    // Row 1 has "github" in its title alone and row 2 in its address alone, so finding both shows
    // that the two fields are searched.
    const std::vector<LinkRow> all = {
        row(1, "my github page", "https://a.example"), row(2, "Other", "https://GitHub.com/x"),
        row(3, "Straße", "http://b.example"),          row(4, "STRASSE no. 2", "http://c.example"),
        row(5, "Plain", "http://plain.example"),       row(6, "", "")};
    struct Case {
        const char* text;
        std::vector<qint64> kept;
    };
    // "  GitHub " loses its spaces and is folded before the comparison. "https" leaves out rows 3
    // to 5, whose addresses start with "http:". A text of spaces trims to nothing and so keeps
    // every row.
    const Case cases[] = {
        {"  GitHub ", {1, 2}},       {"STRASSE", {3, 4}},      {"straße", {3, 4}}, {"https", {1, 2}},
        {"   ", {1, 2, 3, 4, 5, 6}}, {"", {1, 2, 3, 4, 5, 6}}, {"nothing", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto rows = all;
        search_links(rows, QString::fromUtf8(c.text));
        EXPECT_EQ(ids(rows), c.kept);
    }
}

TEST(LinkFilter, CategorySortIsStableWithUncategorisedFirst)
{
    // Newest first, as the database returns them.
    std::vector<LinkRow> rows = {row(9, "b", "u", "Work"),
                                 row(8, "A", "u", "Work"),
                                 row(7, "x", "u", "alpha"),
                                 row(6, "same", "u", "Work"),
                                 row(5, "zz"),
                                 row(4, "same", "u", "work"),
                                 row(3, "Äpfel", "u", "Work"),
                                 row(2, "aa")};
    // Category names are compared folded, which makes Work and work one group, sorted by title.
    // The two links called "same" tie there, so their order in the input decides, 6 before 4; an
    // unstable sort could swap them. Folded "äpfel" comes last because ä is code point 228 and s
    // is 115.
    sort_by_category(rows);
    // "" < "alpha" < "work"; inside Work/work: a < b < same(6) < same(4) < äpfel (code point order).
    EXPECT_EQ(ids(rows), (std::vector<qint64>{2, 5, 7, 8, 9, 6, 4, 3}));
}

TEST(LinkSearchCacheTest, AnEditedLinkIsFoundByItsNewTextsOnly)
{
    // A search is shown, then a link's address or title is edited in place (same id): the next
    // search must look at what the link says now.
    const LinkRow before = row(7, QStringLiteral("Straße Notes"), QStringLiteral("https://OLD.example/a"));
    const struct {
        const char* name;
        LinkRow after;
        std::vector<std::pair<const char*, bool>> searches;  // text, found
    } cases[] = {
        {"address edited",
         row(7, QStringLiteral("Straße Notes"), QStringLiteral("https://new.example/b")),
         {{"old.example", false}, {"NEW.EXAMPLE/B", true}, {"strasse", true}}},
        {"title edited",
         row(7, QStringLiteral("Weg"), QStringLiteral("https://OLD.example/a")),
         {{"strasse", false}, {"weg", true}, {"old.example/a", true}}},
        {"both edited",
         row(7, QStringLiteral("b"), QStringLiteral("a")),
         {{"old", false}, {"notes", false}, {"a", true}, {"b", true}}},
        // Title and address swapped: the same two texts, each in the other place.
        {"swapped",
         row(7, QStringLiteral("https://OLD.example/a"), QStringLiteral("Straße Notes")),
         {{"strasse", true}, {"old.example", true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new cache for each case, so that no text remembered from another edit can answer.
        LinkSearchCache cache;
        cache.remember(before);
        std::vector<LinkRow> shown{before};
        // This search makes sure the old texts have been used once before the edited link is
        // looked at.
        cache.search(shown, QStringLiteral("old.example"));
        ASSERT_EQ(shown.size(), 1U);
        for (const auto& [text, found] : c.searches) {
            SCOPED_TRACE(text);
            // Built anew for each text, since a search that finds nothing empties the vector.
            std::vector<LinkRow> rows{c.after};
            cache.search(rows, QString::fromUtf8(text));
            EXPECT_EQ(rows.size(), found ? 1U : 0U);
            // The direct question must agree with the list search. It takes a needle, the search
            // text already prepared for comparing, so the folding is not repeated for each link.
            EXPECT_EQ(cache.matches(c.after, LinkSearchCache::needle(QString::fromUtf8(text))), found);
        }
        // The entry belongs to the link's id: the new texts took the place of the old ones, and no
        // second entry was added.
        EXPECT_EQ(cache.size(), 1);
    }
}

TEST(LinkModes, TextsRoundTripAndUnknownTextsGiveNothing)
{
    for (const ViewMode mode : {ViewMode::desktop, ViewMode::list}) {
        EXPECT_EQ(parse_view_mode(view_mode_text(mode)), mode);
    }
    for (const SortMode mode : {SortMode::newest, SortMode::category}) {
        EXPECT_EQ(parse_sort_mode(sort_mode_text(mode)), mode);
    }
    EXPECT_EQ(view_mode_text(ViewMode::list), QLatin1StringView("List"));
    EXPECT_EQ(sort_mode_text(SortMode::category), QLatin1StringView("Category"));
    // Parsing is exact about case: the text for this mode is "List", so "list" is unknown and
    // gives no value instead of a default.
    EXPECT_EQ(parse_view_mode(QStringLiteral("list")), std::nullopt);
    EXPECT_EQ(parse_sort_mode(QString()), std::nullopt);

    EXPECT_EQ(parse_category_filter(QString()), CategoryFilter::all());
    EXPECT_EQ(parse_category_filter("All"), CategoryFilter::all());
    EXPECT_EQ(parse_category_filter("Uncategorized"), CategoryFilter::uncategorized());
    // In lower case this is no longer the fixed choice but the name of a category.
    EXPECT_EQ(parse_category_filter("all"), CategoryFilter::named("all"));
    EXPECT_NE(CategoryFilter::named("Work"), CategoryFilter::named("work"));
    for (const CategoryFilter& f :
         {CategoryFilter::all(), CategoryFilter::uncategorized(), CategoryFilter::named("Zed")}) {
        // The text of a filter must parse back to the same filter, whichever of the three kinds it
        // is.
        EXPECT_EQ(parse_category_filter(f.text()), f);
    }
}

}  // namespace
}  // namespace pellio
