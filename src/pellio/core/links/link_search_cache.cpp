/*
 * Finds links by text without regard to letter case, holding the folded title and URL of each link
 * under its id. Lookups that use the cache go through one helper, which folds on a miss or when a
 * source text has changed. Nothing here locks, so calls that reach the entries must not overlap
 * across threads.
 */
#include "pellio/core/links/link_search_cache.h"

#include "pellio/core/foundation/text_fold.h"

#include <QSet>

namespace pellio {

namespace {

// Most URLs and many titles fold to themselves: those share the row's text instead of a copy.
QString folded(const QString& text)
{
    QString f = fold_case(text);
    return f == text ? text : f;
}

}  // namespace

const LinkSearchCache::Entry& LinkSearchCache::_entry(const LinkRow& row)
{
    auto it = _entries.find(row.id);
    if (it == _entries.end()) {
        it = _entries.insert(row.id, Entry{row.title, row.url, folded(row.title), folded(row.url)});
    } else if (it->source_title != row.title || it->source_url != row.url) {
        *it = Entry{row.title, row.url, folded(row.title), folded(row.url)};
    }
    // The reference holds only until the next insertion or removal, which may move entries.
    return *it;
}

void LinkSearchCache::remember(const LinkRow& row)
{
    _entry(row);
}

QString LinkSearchCache::needle(const QString& text)
{
    const QString query = text.trimmed();
    return query.isEmpty() ? QString() : fold_case(query);
}

bool LinkSearchCache::matches(const LinkRow& row, const QString& needle)
{
    const Entry& e = _entry(row);
    return e.title.contains(needle) || e.url.contains(needle);
}

QString LinkSearchCache::haystack(const LinkRow& row)
{
    // Without the separator, title "ab" and URL "cd" would wrongly match "bc".
    return fold_case(row.title) + QChar(0x1F) + fold_case(row.url);
}

void LinkSearchCache::search(std::vector<LinkRow>& rows, const QString& text)
{
    const QString folded = needle(text);
    if (folded.isEmpty()) {
        return;
    }
    std::erase_if(rows, [this, &folded](const LinkRow& r) { return !matches(r, folded); });
}

void LinkSearchCache::keep_only(const std::vector<LinkRow>& rows)
{
    std::vector<qint64> ids;
    ids.reserve(rows.size());
    for (const LinkRow& r : rows) {
        ids.push_back(r.id);
    }
    keep_only(ids);
}

void LinkSearchCache::keep_only(const std::vector<qint64>& ids)
{
    // Comparing sizes skips building the set, but stale entries can stay: entries 1, 2, 9 with ids
    // 1, 2, 3 keep 9.
    if (_entries.size() <= static_cast<qsizetype>(ids.size())) {
        return;
    }
    const QSet<qint64> keep(ids.begin(), ids.end());
    _entries.removeIf([&keep](const auto& it) { return !keep.contains(it.key()); });
}

}  // namespace pellio
