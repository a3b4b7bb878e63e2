#pragma once

#include "pellio/core/links/link_filter.h"
#include "pellio/core/links/link_modes.h"
#include "pellio/core/storage/rows.h"

#include <QSet>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace pellio {

class Database;
class LinkReader;
class LinkSearchCache;

// What the links page asks for: a category, a search text and an order.
struct LinkQuery {
    CategoryFilter filter = CategoryFilter::all();
    QString search;
    SortMode sort = SortMode::newest;
    // When set, only these links are kept as well (the links a check found broken, say).
    std::shared_ptr<const QSet<qint64>> only_ids = nullptr;
};

// One pass over the library for a query: the rows that the category and the search keep,
// appended to `rows()` as they are read, a batch at a time, so that the first screen can be shown
// before the last row is read. In the category order nothing can be shown before the read ends
// and the rows are sorted. Reads over a connection of its own (see LinkReader).
class LinkQueryRead {
public:
    // Rows read between two looks at the clock.
    static constexpr int READ_BATCH = 64;
    // Rows taken from memory between two looks at the clock.
    static constexpr std::size_t MEMORY_BATCH = 4096;

    using Rows = std::shared_ptr<const std::vector<LinkRow>>;

    // Opens the read; fails like the database's own operations. With `all` (every link in the
    // "Newest" order, as a whole read of the unchanged library gave them) the rows come from memory
    // instead of the file: a search then costs a pass over folded texts, not a read of every row.
    // `haystacks`, when given with `all`, holds each of those rows' LinkSearchCache::haystack().
    // `by_category`, when given with `all`, lists the indices of `all` in the category order
    // (category_order): that order then streams like the other, its first screen first.
    using Texts = std::shared_ptr<const std::vector<QString>>;
    using Order = std::shared_ptr<const std::vector<std::uint32_t>>;
    LinkQueryRead(Database& db, const LinkQuery& query, LinkSearchCache& cache, Rows all = nullptr,
                  Texts haystacks = nullptr, Order by_category = nullptr);
    ~LinkQueryRead();
    LinkQueryRead(const LinkQueryRead&) = delete;
    LinkQueryRead& operator=(const LinkQueryRead&) = delete;

    // Reads on until `wanted` rows are kept, the library is read to its end, or `budget_ns` has
    // passed (at least one batch is read). With `read_ahead` it reads for the whole budget. A
    // failure ends the read: what was kept so far stays, and failed() tells.
    void read(std::size_t wanted, qint64 budget_ns, bool read_ahead);
    // Reads everything at once.
    void read_all();

    bool reading() const { return _reading; }
    bool failed() const { return _failed; }
    // Whether the rows may be shown as they come: always, but in the category order only once
    // every row is read and sorted, unless the order came with the rows in memory.
    bool showable() const { return !_sorts_at_end() || !_reading; }
    // The folded search text; empty when every row is kept.
    const QString& needle() const { return _needle; }
    // How many links the library holds; meaningful once the read has ended.
    int library_count() const;
    // The kept rows; the vector grows while reading.
    const std::shared_ptr<std::vector<LinkRow>>& rows() const { return _rows; }
    // Every link of the library in the "Newest" order, once a read of the file has reached its end
    // whatever the query kept: fit to be given as `all` to later reads. Null before the end, after
    // a failure, and for a read from memory.
    Rows everything() const
    {
        if (_reading || _failed || _all) {
            return nullptr;
        }
        return _everything ? _everything : _rows;
    }

private:
    bool _sorts_at_end() const { return _by_category && !_order; }
    void _finish();
    // A batch from `_all`: only the rows kept are copied, and a search compares one text per row.
    void _read_memory_batch();
    bool _keeps_category(const LinkRow& row) const;

    LinkSearchCache& _cache;
    CategoryFilter _filter;
    std::shared_ptr<const QSet<qint64>> _only_ids;
    QString _needle;
    bool _by_category = false;
    std::unique_ptr<LinkReader> _reader;
    Rows _all;
    Texts _haystacks;
    Order _order;
    std::size_t _next = 0;
    bool _reading = true;
    bool _failed = false;
    std::shared_ptr<std::vector<LinkRow>> _rows = std::make_shared<std::vector<LinkRow>>();
    // Every link read, for the search cache to forget the others.
    std::vector<qint64> _ids;
    // Every row read, unless the kept rows are every row in the file's order anyway.
    std::shared_ptr<std::vector<LinkRow>> _everything;
    CategorySortKeys _keys;
};

// The indices of `rows` in the category order (the order sort_by_category gives them).
std::vector<std::uint32_t> category_order(const std::vector<LinkRow>& rows);

// The whole result of a query at once, for callers that need no first screen.
std::vector<LinkRow> run_link_query(Database& db, const LinkQuery& query, LinkSearchCache& cache);

}  // namespace pellio
