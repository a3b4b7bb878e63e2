#include "pellio/core/links/link_search_cache.h"

#include "pellio/core/links/text_fold.h"

#include <QSet>

namespace pellio {

namespace {

std::size_t source_hash(const LinkRow& row)
{
    return qHashMulti(0, row.title, row.url);
}

// Most URLs and many titles fold to themselves: those share the row's text instead of a copy.
QString folded(const QString& text)
{
    QString f = fold_case(text);
    return f == text ? text : f;
}

}  // namespace

const LinkSearchCache::Entry& LinkSearchCache::_entry(const LinkRow& row)
{
    const std::size_t source = source_hash(row);
    auto it = _entries.find(row.id);
    if (it == _entries.end()) {
        it = _entries.insert(row.id, Entry{source, folded(row.title), folded(row.url)});
    } else if (it->source != source) {
        *it = Entry{source, folded(row.title), folded(row.url)};
    }
    return *it;
}

void LinkSearchCache::remember(const LinkRow& row)
{
    _entry(row);
}

void LinkSearchCache::search(std::vector<LinkRow>& rows, const QString& text)
{
    const QString query = text.trimmed();
    if (query.isEmpty()) {
        return;
    }
    const QString needle = fold_case(query);
    std::erase_if(rows, [this, &needle](const LinkRow& r) {
        const Entry& e = _entry(r);
        return !e.title.contains(needle) && !e.url.contains(needle);
    });
}

void LinkSearchCache::keep_only(const std::vector<LinkRow>& rows)
{
    if (_entries.size() <= static_cast<qsizetype>(rows.size())) {
        return;
    }
    QSet<qint64> ids;
    ids.reserve(static_cast<qsizetype>(rows.size()));
    for (const LinkRow& r : rows) {
        ids.insert(r.id);
    }
    _entries.removeIf([&ids](const auto& it) { return !ids.contains(it.key()); });
}

}  // namespace pellio
