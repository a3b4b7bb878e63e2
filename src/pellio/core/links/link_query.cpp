#include "pellio/core/links/link_query.h"

#include "pellio/core/foundation/ignore_failure.h"
#include "pellio/core/links/link_search_cache.h"
#include "pellio/core/storage/link_reader.h"

#include <QElapsedTimer>
#include <limits>

namespace pellio {

LinkQueryRead::LinkQueryRead(Database& db, const LinkQuery& query, LinkSearchCache& cache, Rows all,
                             Texts haystacks, Order by_category)
    : _cache(cache),
      _filter(query.filter),
      _only_ids(query.only_ids),
      _by_category(query.sort == SortMode::category),
      _all(std::move(all)),
      _haystacks(_all && haystacks && haystacks->size() == _all->size() ? std::move(haystacks) : nullptr),
      _order(_by_category && _all && by_category && by_category->size() == _all->size()
                 ? std::move(by_category)
                 : nullptr)
{
    // A search text that cannot be folded keeps every row rather than none.
    ignore_failure([&] { _needle = LinkSearchCache::needle(query.search); });
    if (_all && _filter.kind() == CategoryFilter::Kind::all && _needle.isEmpty() && !_by_category &&
        !_only_ids) {
        // Every row in the copy's own order: the copy itself is what is shown, never written to
        // here, rather than a second vector of the same rows.
        _rows = std::const_pointer_cast<std::vector<LinkRow>>(_all);
        _next = _all->size();
        _reading = false;
    } else if (!_all) {
        _reader = std::make_unique<LinkReader>(db);
        const bool keeps_all =
            _filter.kind() == CategoryFilter::Kind::all && _needle.isEmpty() && !_by_category && !_only_ids;
        if (!keeps_all) {
            _everything = std::make_shared<std::vector<LinkRow>>();
        }
    }
}

LinkQueryRead::~LinkQueryRead() = default;

int LinkQueryRead::library_count() const
{
    return _all ? static_cast<int>(_all->size()) : _reader->count();
}

void LinkQueryRead::read(std::size_t wanted, qint64 budget_ns, bool read_ahead)
{
    QElapsedTimer clock;
    clock.start();
    std::vector<LinkRow> batch;
    try {
        bool first = true;
        while (_reading) {
            // The category order shows nothing before the end, so it always reads on. Every call
            // reads at least one batch, so a read always ends.
            if ((!read_ahead && !_sorts_at_end() && _rows->size() >= wanted) ||
                (!first && clock.nsecsElapsed() >= budget_ns)) {
                return;
            }
            first = false;
            if (_all) {
                _read_memory_batch();
                continue;
            }
            batch.clear();
            // The last batch may carry rows while the flag turns false; they are still handled
            // below before the loop ends.
            _reading = _reader->read(batch, READ_BATCH);
            // Ids and full rows are noted before any filter, because the cache trimming and
            // everything() concern the whole library, not the result.
            for (const LinkRow& r : batch) {
                _ids.push_back(r.id);
                if (_everything) {
                    _everything->push_back(r);
                }
            }
            filter_by_category(batch, _filter);
            if (_only_ids) {
                std::erase_if(batch, [this](const LinkRow& r) { return !_only_ids->contains(r.id); });
            }
            for (LinkRow& r : batch) {
                if (!_needle.isEmpty() && !_cache.matches(r, _needle)) {
                    continue;
                }
                if (_by_category) {
                    // Keys go in at the same positions as the rows they belong to, and before the
                    // move below empties `r`.
                    _keys.add(r);
                }
                _rows->push_back(std::move(r));
            }
        }
        _finish();
    } catch (const std::exception&) {
        // What was read so far is kept; nothing more comes.
        _reading = false;
        _failed = true;
    }
}

bool LinkQueryRead::_keeps_category(const LinkRow& row) const
{
    if (_only_ids && !_only_ids->contains(row.id)) {
        return false;
    }
    switch (_filter.kind()) {
        case CategoryFilter::Kind::all:
            return true;
        case CategoryFilter::Kind::uncategorized:
            return !row.category_name.has_value();
        case CategoryFilter::Kind::named:
            return row.category_name.value_or(QString()) == _filter.name();
    }
    return true;
}

void LinkQueryRead::_read_memory_batch()
{
    // With 10000 rows the batches end at 4096, 8192 and 10000; the last one makes `_reading`
    // false. An empty library ends after one empty batch.
    const std::size_t end = std::min(_all->size(), _next + MEMORY_BATCH);
    for (std::size_t k = _next; k < end; ++k) {
        // `k` is the place in the shown order, `i` the place in `_all`. With an order of {2, 0,
        // 1}, the first step takes row 2 and must also take haystack 2.
        const std::size_t i = _order ? (*_order)[k] : k;
        const LinkRow& row = (*_all)[i];
        if (!_keeps_category(row)) {
            continue;
        }
        if (!_needle.isEmpty()) {
            const bool found = _haystacks ? (*_haystacks)[i].contains(_needle) : _cache.matches(row, _needle);
            if (!found) {
                continue;
            }
        }
        if (_sorts_at_end()) {
            _keys.add(row);
        }
        _rows->push_back(row);
    }
    _next = end;
    _reading = _next < _all->size();
}

void LinkQueryRead::read_all()
{
    // With `read_ahead` set the row count stops nothing, and a budget of the largest qint64 in
    // nanoseconds is centuries, so only the end or a failure stops it.
    read(std::numeric_limits<std::size_t>::max(), std::numeric_limits<qint64>::max(), true);
}

void LinkQueryRead::_finish()
{
    // The whole library was read: the cache forgets links that are gone, the sort can run. A read
    // from memory saw no link the cache does not know.
    if (!_all) {
        _cache.keep_only(_ids);
    }
    _ids = {};
    if (_sorts_at_end()) {
        _keys.sort(*_rows);
    }
}

// Entry k of the result is the index of the row that comes k-th, which is how _read_memory_batch()
// uses it.
std::vector<std::uint32_t> category_order(const std::vector<LinkRow>& rows)
{
    CategorySortKeys keys;
    for (const LinkRow& r : rows) {
        keys.add(r);
    }
    return keys.order();
}

std::vector<LinkRow> run_link_query(Database& db, const LinkQuery& query, LinkSearchCache& cache)
{
    LinkQueryRead read(db, query, cache);
    read.read_all();
    return std::move(*read.rows());
}

}  // namespace pellio
