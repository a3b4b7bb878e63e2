#pragma once

#include "pellio/core/storage/rows.h"

#include <QHash>
#include <QString>
#include <vector>

namespace pellio {

// The case-folded title and URL of each link, kept across renders so that a search folds a link
// once, not once per keystroke. An entry stands until the link's title or URL changes.
class LinkSearchCache {
public:
    // Folds the row now unless it is already known; renders call this for the rows they draw, so
    // the first search finds most of its work done.
    void remember(const LinkRow& row);

    // Keeps the rows whose title or stored URL contains the trimmed text, compared after full
    // Unicode case folding. An empty or blank text keeps everything.
    void search(std::vector<LinkRow>& rows, const QString& text);

    // The folded form of a search text; empty when the text is blank and keeps everything.
    static QString needle(const QString& text);
    // Whether the row's folded title or URL contains a non-empty needle.
    bool matches(const LinkRow& row, const QString& needle);
    // The row's folded title and URL in one text, parted by a character no search holds: a needle
    // is in it exactly when matches() says so. Touches no cache, so any thread may call it.
    static QString haystack(const LinkRow& row);

    // Forgets links that no render showed lately: called with the ids of a whole read.
    void keep_only(const std::vector<LinkRow>& rows);
    void keep_only(const std::vector<qint64>& ids);

    int size() const { return static_cast<int>(_entries.size()); }

private:
    struct Entry {
        // The texts it was folded from (shared with the row, not copied) tell a stale entry: a hash
        // of them could match after an edit and keep the old address searchable.
        QString source_title;
        QString source_url;
        QString title;
        QString url;
    };
    const Entry& _entry(const LinkRow& row);

    QHash<qint64, Entry> _entries;
};

}  // namespace pellio
