/*
 * Keeps a copy of all link rows in memory, with folded search texts and a category order beside
 * them. Library signals only mark what is out of date; _next then starts one job at a time, either
 * a full read or a merge of reread rows into the old copy. Each result passes through _take, which
 * swaps it in and starts the jobs that derive what is missing. The texts and the order can
 * therefore arrive later than the rows, each with its own updated signal. Nothing is read until
 * start is called.
 */
#include "pellio/core/links/library_index.h"

#include "pellio/core/library/library.h"
#include "pellio/core/links/link_search_cache.h"
#include "pellio/core/storage/link_reader.h"

#include <algorithm>
#include <memory>

namespace pellio {

namespace {

// Rows read between two looks at the cancel flag.
constexpr int READ_BATCH = 4096;
// Folding 100,000 texts takes a while on one thread: the slices go to the pool at once.
constexpr std::size_t FOLD_SLICES = 4;

using RowVector = std::vector<LinkRow>;
using TextVector = std::vector<QString>;

// The rows without those named, and the fetched rows put where the "Newest" order (ids going
// down) has them; with the old folded texts kept for the rows that stay, when there are some.
std::pair<std::shared_ptr<RowVector>, std::shared_ptr<TextVector>> merged(const RowVector& base,
                                                                          const TextVector* base_texts,
                                                                          const QSet<qint64>& ids,
                                                                          RowVector fetched)
{
    // Sorted downwards like the base, so that one pass over both is enough.
    std::sort(fetched.begin(), fetched.end(), [](const LinkRow& a, const LinkRow& b) { return a.id > b.id; });
    auto rows = std::make_shared<RowVector>();
    auto texts = std::make_shared<TextVector>();
    rows->reserve(base.size() + fetched.size());
    texts->reserve(base.size() + fetched.size());
    const auto add_fetched = [&](LinkRow& row) {
        texts->push_back(LinkSearchCache::haystack(row));
        rows->push_back(std::move(row));
    };
    std::size_t f = 0;
    for (std::size_t i = 0; i < base.size(); ++i) {
        const LinkRow& row = base[i];
        // Example: base 9, 7, 4, with 8 and 7 fetched and both named in ids. 9 is copied, 8 goes
        // in before the old 7, the old 7 is dropped, the new 7 goes in before 4. The result is 9,
        // 8, 7, 4.
        while (f < fetched.size() && fetched[f].id > row.id) {
            add_fetched(fetched[f++]);
        }
        // Drops the old row of an edited and of a deleted link alike. Only the edited one comes
        // back, through the fetched rows.
        if (ids.contains(row.id)) {
            continue;
        }
        // The old texts are missing when an update starts before folding has finished; each row is
        // then folded here.
        texts->push_back(base_texts != nullptr ? (*base_texts)[i] : LinkSearchCache::haystack(row));
        rows->push_back(row);
    }
    // What remains has lower ids than every base row, or the base was empty.
    while (f < fetched.size()) {
        add_fetched(fetched[f++]);
    }
    return {std::move(rows), std::move(texts)};
}

}  // namespace

// Rows and texts of one merge travel together, because the text at an index belongs to the row at
// the same index.
struct LibraryIndex::Built {
    Rows rows;
    Texts texts;
};

LibraryIndex::LibraryIndex(Library& library, QObject* parent) : QObject(parent), _library(library)
{
    setObjectName(QStringLiteral("library_index"));
    // The library connects its own counter in its constructor, so the generation has already moved
    // when these handlers run.
    connect(&library, &Library::links_changed, this,
            [this](const LibraryChange& change) { _changed(change); });
    connect(&library, &Library::categories_changed, this, [this](const LibraryChange& change) {
        // A new category names no link yet; any other change may rename the category of many.
        if (change.kind != LibraryChange::Kind::added) {
            _all_dirty = true;
        }
        // Needed for an added category too: the generation has moved, and _next has to catch up
        // with it.
        _next();
    });
}

LibraryIndex::~LibraryIndex() = default;

void LibraryIndex::start()
{
    _started = true;
    _next();
}

// The generation is compared as well as the marks, since an added category moves it without
// marking a link.
bool LibraryIndex::_current() const
{
    return _has_rows && !_busy && _dirty.isEmpty() && !_all_dirty &&
           _generation == _library.links_generation();
}

void LibraryIndex::_changed(const LibraryChange& change)
{
    // Past the limit a full read replaces the reread link by link. An id already marked counts
    // twice in this sum, which can only bring the full read sooner.
    if (change.kind == LibraryChange::Kind::reloaded || change.kind == LibraryChange::Kind::moved ||
        _dirty.size() + static_cast<qsizetype>(change.ids.size()) > MAX_REREAD_IDS) {
        _all_dirty = true;
    } else {
        for (const qint64 id : change.ids) {
            _dirty.insert(id);
        }
    }
    _next();
}

void LibraryIndex::_next()
{
    // Changes during a job only leave their marks. The job's end calls _next again, which picks
    // them up together.
    if (_busy || !_started) {
        return;
    }
    // The full read is tried first because it covers the marked ids too.
    if (_all_dirty || !_has_rows) {
        _build();
    } else if (!_dirty.isEmpty()) {
        _update();
    } else if (_generation != _library.links_generation()) {
        // Changes that moved no link (a new category): the rows are the library's still.
        _generation = _library.links_generation();
        emit updated();
    }
}

void LibraryIndex::_build()
{
    // Cleared before the read starts, so that a change arriving during it leaves a fresh mark and
    // is not lost.
    _all_dirty = false;
    _dirty.clear();
    const quint64 target = _library.links_generation();
    std::shared_ptr<LinkReader> reader;
    try {
        reader = std::make_shared<LinkReader>(_library.db());
    } catch (const std::exception&) {
        // A library that cannot be read has no copy; the next change tries again.
        _has_rows = false;
        emit updated();
        return;
    }
    _busy = true;
    _jobs.run(
        this,
        [reader](const JobControl& control) {
            auto rows = std::make_shared<RowVector>();
            while (reader->read(*rows, READ_BATCH)) {
                if (control.cancelled()) {
                    // A null pointer makes _take leave the index without a copy.
                    return Rows();
                }
            }
            return Rows(std::move(rows));
        },
        [this, target](Rows rows) {
            _busy = false;
            _take(std::move(rows), nullptr, target);
            _next();
        },
        [this](const QString&) {
            // No copy until the next change tries again; readers go to the file.
            _busy = false;
            // _next is not called here: without rows it would start the same read again at once,
            // and keep doing so while it fails.
            _has_rows = false;
            emit updated();
        });
}

void LibraryIndex::_update()
{
    // Empties the marks while keeping them for this job; later changes collect in the new set.
    const QSet<qint64> ids = std::exchange(_dirty, {});
    const quint64 target = _library.links_generation();
    RowVector fetched;
    try {
        for (const qint64 id : ids) {
            // A deleted link gives no row, yet its id stays in the set, and that is how the merge
            // knows to drop it.
            if (std::optional<LinkRowWithCategoryId> row = _library.db().get_link(id)) {
                fetched.push_back(static_cast<LinkRow&&>(std::move(*row)));
            }
        }
    } catch (const std::exception&) {
        // _busy is still false here, so _next goes straight to the full read.
        _all_dirty = true;
        _next();
        return;
    }
    _busy = true;
    // The job shares the old vectors with readers. That works because _take replaces the pointers
    // and leaves the vectors as they are.
    _jobs.run(
        this,
        [base = _rows, base_texts = _texts, ids, fetched = std::move(fetched)](const JobControl&) mutable {
            auto [rows, texts] = merged(*base, base_texts.get(), ids, std::move(fetched));
            return Built{std::move(rows), std::move(texts)};
        },
        [this, target](Built built) {
            // Reset before _take, which would otherwise find the copy not current and send no
            // signal.
            _busy = false;
            _take(std::move(built.rows), std::move(built.texts), target);
            _next();
        },
        [this](const QString&) {
            _busy = false;
            _all_dirty = true;
            _next();
        });
}

void LibraryIndex::_take(Rows rows, Texts texts, quint64 generation)
{
    _rows = std::move(rows);
    _texts = std::move(texts);
    // The old order holds positions in the old rows and means nothing for the new ones.
    _order.reset();
    _has_rows = _rows != nullptr;
    _generation = generation;
    if (!_has_rows) {
        return;
    }
    // Only a merge brings its texts along; after a full read they are folded in jobs of their own.
    if (!_texts) {
        _fold();
    }
    _make_order();
    if (_current()) {
        emit updated();
    }
}

void LibraryIndex::_fold()
{
    const Rows rows = _rows;
    // Rounded up so that the slices cover every row: 10 rows give slices of 3, 3, 3 and 1.
    const std::size_t slice = (rows->size() + FOLD_SLICES - 1) / FOLD_SLICES;
    auto parts = std::make_shared<std::vector<TextVector>>(FOLD_SLICES);
    auto left = std::make_shared<std::size_t>(FOLD_SLICES);
    for (std::size_t k = 0; k < FOLD_SLICES; ++k) {
        // Both ends are capped for small libraries: 5 rows give slices of 2, and the fourth runs
        // from 5 to 5 and is empty.
        const std::size_t from = std::min(rows->size(), k * slice);
        const std::size_t to = std::min(rows->size(), from + slice);
        _jobs.run(
            this,
            [rows, from, to](const JobControl& control) {
                TextVector texts;
                texts.reserve(to - from);
                for (std::size_t i = from; i < to && !control.cancelled(); ++i) {
                    texts.push_back(LinkSearchCache::haystack((*rows)[i]));
                }
                return texts;
            },
            [this, rows, parts, left, k](TextVector texts) {
                (*parts)[k] = std::move(texts);
                // Counts down before looking at the rows. Texts folded for rows that were replaced
                // meanwhile are thrown away.
                if (--*left > 0 || _rows != rows) {
                    return;
                }
                auto all = std::make_shared<TextVector>();
                all->reserve(rows->size());
                // Joined by slice number, not by which job ended first, so the texts line up with
                // the rows.
                for (TextVector& part : *parts) {
                    std::move(part.begin(), part.end(), std::back_inserter(*all));
                }
                _texts = std::move(all);
                if (_current()) {
                    emit updated();
                }
            });
    }
}

void LibraryIndex::_make_order()
{
    const Rows rows = _rows;
    _jobs.run(
        this,
        [rows](const JobControl&) {
            return std::make_shared<const std::vector<std::uint32_t>>(category_order(*rows));
        },
        [this, rows](Order order) {
            // An order computed for replaced rows is dropped; _take has started another job for
            // the new ones.
            if (_rows == rows) {
                _order = std::move(order);
                if (_current()) {
                    emit updated();
                }
            }
        });
}

}  // namespace pellio
