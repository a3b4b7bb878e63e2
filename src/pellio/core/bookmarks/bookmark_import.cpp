/*
 * Turns bookmarks read from a browser's file into new links in the library. The bookmarks are
 * first filtered against the stored addresses and each other, then sorted by age, then turned into
 * links with their category, picture and time. That planning runs as a callback of the database's
 * batch insert, and the same summary collects its skip counts and, afterwards, the ids of the rows
 * made. Failures and cancels leave as exceptions, so a returned summary means the batch went
 * through.
 */
#include "pellio/core/bookmarks/bookmark_import.h"

#include "pellio/core/bookmarks/canonical_url.h"
#include "pellio/core/foundation/errors.h"
#include "pellio/core/foundation/timestamp.h"
#include "pellio/core/storage/db.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QTimeZone>

#include <algorithm>

namespace pellio {

namespace {

// Points into the caller's bookmark vector, which must stay unchanged while the plan is in use.
struct Planned {
    const Bookmark* bookmark;
    QString title;
    QString created_at;
    qint64 sort_secs;
};

}  // namespace

std::optional<QByteArray> decode_icon_data_uri(const QString& uri)
{
    const QString text = uri.trimmed();
    if (!text.startsWith(QLatin1StringView("data:"), Qt::CaseInsensitive)) {
        return std::nullopt;
    }
    const qsizetype comma = text.indexOf(u',');
    // Base64 takes four characters for three bytes; anything longer cannot fit the limit.
    if (comma < 0 || text.size() - comma > MAX_ICON_BYTES * 4 / 3 + 8) {
        return std::nullopt;
    }
    // Only the header is lowercased, since case carries data in Base64. The 5 skips "data:".
    const QString header = text.mid(5, comma - 5).toLower();
    if (!header.startsWith(QLatin1StringView("image/"))) {
        return std::nullopt;
    }
    const QByteArray payload = text.mid(comma + 1).toLatin1();
    QByteArray bytes;
    if (header.endsWith(QLatin1StringView(";base64"))) {
        auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            return std::nullopt;
        }
        bytes = *decoded;
    } else {
        bytes = QByteArray::fromPercentEncoding(payload);
    }
    // The length test above leaves a few bytes of slack, so the exact limit is enforced here.
    if (bytes.isEmpty() || bytes.size() > MAX_ICON_BYTES) {
        return std::nullopt;
    }
    return bytes;
}

namespace {

// The links to add, oldest first, with duplicates and non-web addresses counted and left out.
std::vector<NewLink> plan_import(Database& db, const std::vector<Bookmark>& bookmarks,
                                 const ImportOptions& options, ImportSummary& summary)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString now_text = format_iso(now);
    const qint64 now_secs = now.toSecsSinceEpoch();

    QSet<QString> known;
    for (const LinkRow& row : db.list_links()) {
        known.insert(canonical_url_key(row.url));
    }
    std::vector<Planned> planned;
    planned.reserve(bookmarks.size());
    for (const Bookmark& b : bookmarks) {
        if (!is_web_address(b.url)) {
            ++summary.non_web;
            continue;
        }
        const QString key = canonical_url_key(b.url);
        if (known.contains(key)) {
            ++summary.duplicates;
            continue;
        }
        // Recording the key at once makes a repeat later in the file a duplicate: the first in
        // file order wins, even if the later one is older.
        known.insert(key);
        QString title = b.title.trimmed();
        if (title.isEmpty()) {
            title = url_host(b.url);
        }
        // A bookmark without a time counts as added now, so it sorts after those with past times.
        // Undated ones share one value, and the stable sort keeps their file order.
        Planned p{&b, title, now_text, now_secs};
        if (b.added_secs) {
            p.created_at = format_iso(QDateTime::fromSecsSinceEpoch(*b.added_secs, Qt::UTC));
            p.sort_secs = *b.added_secs;
        }
        planned.push_back(std::move(p));
    }
    // Ids give the "Newest" order, so the oldest bookmark goes in first.
    std::stable_sort(planned.begin(), planned.end(),
                     [](const Planned& a, const Planned& b) { return a.sort_secs < b.sort_secs; });

    std::vector<NewLink> links;
    links.reserve(planned.size());
    for (const Planned& p : planned) {
        NewLink& link = links.emplace_back();
        link.title = p.title;
        link.url = p.bookmark->url;
        const QString folder = p.bookmark->folder.value_or(QString()).trimmed();
        if (!folder.isEmpty()) {
            link.category = folder;
        }
        // Icons are decoded only here, after filtering, so skipped bookmarks store no picture.
        if (options.store_icon && !p.bookmark->icon.isEmpty()) {
            if (const auto bytes = decode_icon_data_uri(p.bookmark->icon)) {
                link.image_path = options.store_icon(*bytes);
            }
        }
        link.created_at = p.created_at;
    }
    return links;
}

}  // namespace

ImportSummary import_bookmarks(Database& db, const std::vector<Bookmark>& bookmarks,
                               const ImportOptions& options)
{
    ImportSummary summary;
    // Turns a false answer into an exception, which is what carries a cancel out of the batch
    // insert.
    const auto progress = [&options](qint64 done, qint64 total) {
        if (options.progress && !options.progress(done, total)) {
            throw ImportCancelled();
        }
    };
    summary.added = db.add_links_batch(
        [&] {
            // Planned inside the writer's transaction: no other writer can add an address meanwhile.
            summary = ImportSummary{};
            return plan_import(db, bookmarks, options, summary);
        },
        progress);
    summary.imported = static_cast<int>(summary.added.link_ids.size());
    summary.new_categories = static_cast<int>(summary.added.category_ids.size());
    return summary;
}

ImportSummary import_bookmark_file(Database& db, const QString& path, const ImportOptions& options)
{
    // The file is read in full before the transaction, so an unreadable one throws with the
    // library untouched. The progress callback hears only of the import, not of this read.
    const BookmarkFile file = read_bookmark_file(path);
    return import_bookmarks(db, file.bookmarks, options);
}

}  // namespace pellio
