// The links page's query read and the notes search, without a widget.
#include "pellio/core/library/library.h"
#include "pellio/core/links/link_filter.h"
#include "pellio/core/links/link_query.h"
#include "pellio/core/links/link_search_cache.h"
#include "pellio/core/notes/note_search.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

namespace pellio::testing {
namespace {

// Compares the incremental link query with the plain list functions, and checks the notes search,
// with no widget involved. The query test computes the expected ids by filtering, searching and
// sorting the full list, then demands the same ids from run_link_query, from a LinkQueryRead
// stepped over the file, and from one given the rows in memory. ids_of() keeps the order, so a
// wrong sort fails as surely as a wrong selection.
std::vector<qint64> ids_of(const std::vector<LinkRow>& rows)
{
    std::vector<qint64> ids;
    for (const LinkRow& row : rows) {
        ids.push_back(row.id);
    }
    return ids;
}

// Read a batch at a time or all at once, a query keeps what the whole-list functions keep, in
// their order.
TEST(LinkQuery, ReadsAsTheWholeListFunctionsFilterSearchAndSort)
{
    QTemporaryDir dir;
    Library library(dir.filePath(QStringLiteral("data.db")));
    const qint64 work = library.add_category(QStringLiteral("Work"));
    const qint64 zeta = library.add_category(QStringLiteral("zeta"));
    for (int i = 0; i < 300; ++i) {
        const std::optional<qint64> category =
            i % 3 == 0 ? std::nullopt : std::optional(i % 3 == 1 ? work : zeta);
        library.add_link(QStringLiteral("Straße %1").arg(i),
                         QStringLiteral("https://site%1.example/").arg(i % 7), category, std::nullopt);
    }
    const std::vector<LinkRow> all = library.db().list_links();
    // Of the 300 links, "STRASSE 1" keeps 111 (numbers 1, 10 to 19 and 100 to 199) and "site3"
    // keeps 43 (numbers 3, 10, 17 up to 297). The last query keeps none, yet its read must still
    // run to the end.
    const LinkQuery queries[] = {
        {CategoryFilter::all(), QString(), SortMode::newest},
        {parse_category_filter(QStringLiteral("Work")), QString(), SortMode::newest},
        {CategoryFilter::all(), QStringLiteral("STRASSE 1"), SortMode::newest},
        {CategoryFilter::all(), QStringLiteral("site3"), SortMode::category},
        {parse_category_filter(QStringLiteral("zeta")), QStringLiteral("no such text"), SortMode::newest},
    };
    for (const LinkQuery& query : queries) {
        SCOPED_TRACE(query.search.toStdString());
        std::vector<LinkRow> expected = all;
        filter_by_category(expected, query.filter);
        search_links(expected, query.search);
        if (query.sort == SortMode::category) {
            sort_by_category(expected);
        }
        LinkSearchCache cache;
        EXPECT_EQ(ids_of(run_link_query(library.db(), query, cache)), ids_of(expected));

        // A step at a time, as the page reads between chunks.
        LinkSearchCache stepped_cache;
        LinkQueryRead read(library.db(), query, stepped_cache);
        int steps = 0;
        while (read.reading()) {
            // With a query that keeps nothing the first argument stays at 1. The loop still ends,
            // because it waits for reading() and not for a number of rows.
            read.read(read.rows()->size() + 1, 1, false);
            ++steps;
            if (read.reading() && query.sort == SortMode::category) {
                // Read from the file, a category order cannot be shown early: a link still to come
                // may belong before those already held.
                EXPECT_FALSE(read.showable());
            }
        }
        // More than one step shows that the first call did not read the whole library at once.
        EXPECT_GT(steps, 1);
        EXPECT_FALSE(read.failed());
        // Counts the links in the library, not the ones the query kept.
        EXPECT_EQ(read.library_count(), 300);
        EXPECT_EQ(ids_of(*read.rows()), ids_of(expected));
        // Whatever it kept, a read of the file that ended gives the whole library for later reads.
        ASSERT_TRUE(read.everything());
        EXPECT_EQ(ids_of(*read.everything()), ids_of(all));

        // From the copy in memory, with and without its folded texts and category order made
        // beforehand: with the order, the category order shows its rows as they come.
        const auto copy = std::make_shared<const std::vector<LinkRow>>(all);
        // Positions in the list above, not ids, so the order and the texts below are valid for
        // this very list.
        const auto order = std::make_shared<const std::vector<std::uint32_t>>(category_order(all));
        auto texts = std::make_shared<std::vector<QString>>();
        for (const LinkRow& row : all) {
            texts->push_back(LinkSearchCache::haystack(row));
        }
        for (const bool ordered : {false, true}) {
            SCOPED_TRACE(ordered ? "ordered copy with texts" : "copy");
            LinkSearchCache memory_cache;
            // Without texts and order the read gets the rows alone and must reach the same result
            // by itself.
            LinkQueryRead from_memory(library.db(), query, memory_cache, copy, ordered ? texts : nullptr,
                                      ordered ? order : nullptr);
            from_memory.read(1, 0, false);
            // A read may already have ended in its first step, and then there is no partial state
            // to check.
            if (from_memory.reading()) {
                // Newest first is the order the rows already have, so it can be shown at any time.
                // The category order can be shown early only when it was given.
                EXPECT_EQ(from_memory.showable(), ordered || query.sort != SortMode::category);
            }
            from_memory.read_all();
            EXPECT_EQ(ids_of(*from_memory.rows()), ids_of(expected));
            // The caller already holds the whole list here, so the read does not hand it back.
            EXPECT_FALSE(from_memory.everything());
        }
    }
}

TEST(NoteSearch, KeepsNotesContainingTheTextInAnyCaseAndKeepsTheirOrder)
{
    std::vector<NoteRow> rows(4);
    const char* texts[] = {"Buy MILK", "call Sam", "Straße fegen", "milkshake"};
    for (int i = 0; i < 4; ++i) {
        rows[static_cast<std::size_t>(i)].id = i + 1;
        rows[static_cast<std::size_t>(i)].content = QString::fromUtf8(texts[i]);
    }
    const struct {
        const char* search;
        // Notes are matched without full folding: "STRASSE" does not find "Straße fegen", as it
        // would among links, but "straße" does. "milk" finds notes 1 and 4, the second inside
        // "milkshake". Spaces alone keep every note.
        std::vector<qint64> ids;
    } cases[] = {{"milk", {1, 4}}, {"  ", {1, 2, 3, 4}}, {"STRASSE", {}}, {"straße", {3}}, {"zebra", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        std::vector<NoteRow> kept = rows;
        search_notes(kept, QString::fromUtf8(c.search));
        std::vector<qint64> ids;
        for (const NoteRow& row : kept) {
            ids.push_back(row.id);
        }
        EXPECT_EQ(ids, c.ids);
    }
}

}  // namespace
}  // namespace pellio::testing
