#include "pellio/core/bookmarks/bookmark_import.h"

#include "pellio/core/bookmarks/canonical_url.h"
#include "pellio/core/foundation/errors.h"
#include "pellio/core/foundation/timestamp.h"
#include "pellio/core/storage/db.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QTimeZone>

#include <algorithm>

namespace pellio {

namespace {

// How many links are stored between two progress reports.
constexpr qint64 PROGRESS_STEP = 250;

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
    if (bytes.isEmpty() || bytes.size() > MAX_ICON_BYTES) {
        return std::nullopt;
    }
    return bytes;
}

ImportSummary import_bookmarks(Database& db, const std::vector<Bookmark>& bookmarks,
                               const ImportOptions& options)
{
    SQLite::Database& conn = db.connection();
    ImportSummary summary;

    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString now_text = format_iso(now);
    const qint64 now_secs = now.toSecsSinceEpoch();

    // The writer's lock from the start: what is read here stays true until the commit.
    SQLite::Transaction tx(conn, SQLite::TransactionBehavior::IMMEDIATE);

    QSet<QString> known;
    for (const LinkRow& row : db.list_links()) {
        known.insert(canonical_url_key(row.url));
    }
    QHash<QString, qint64> categories;
    for (const CategoryRow& row : db.list_categories()) {
        categories.insert(row.name, row.id);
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
        known.insert(key);
        QString title = b.title.trimmed();
        if (title.isEmpty()) {
            title = url_host(b.url);
        }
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

    const auto total = static_cast<qint64>(planned.size());
    if (options.progress && !options.progress(0, total)) {
        throw ImportCancelled();
    }
    try {
        SQLite::Statement add_category(conn, "INSERT INTO categories(name, created_at) VALUES (?, ?);");
        SQLite::Statement add_link(
            conn,
            "INSERT INTO links(title, url, category_id, image_path, created_at) VALUES (?, ?, ?, ?, ?);");
        qint64 done = 0;
        for (const Planned& p : planned) {
            std::optional<qint64> category_id;
            const QString folder = p.bookmark->folder.value_or(QString()).trimmed();
            if (!folder.isEmpty()) {
                auto it = categories.constFind(folder);
                if (it == categories.constEnd()) {
                    add_category.bind(1, folder.toStdString());
                    add_category.bind(2, now_text.toStdString());
                    add_category.exec();
                    add_category.reset();
                    it = categories.insert(folder, conn.getLastInsertRowid());
                    ++summary.new_categories;
                }
                category_id = *it;
            }
            std::optional<QString> image;
            if (options.store_icon && !p.bookmark->icon.isEmpty()) {
                if (const auto bytes = decode_icon_data_uri(p.bookmark->icon)) {
                    image = options.store_icon(*bytes);
                }
            }
            add_link.bind(1, p.title.toStdString());
            add_link.bind(2, p.bookmark->url.toStdString());
            if (category_id) {
                add_link.bind(3, static_cast<int64_t>(*category_id));
            } else {
                add_link.bind(3);
            }
            if (image) {
                add_link.bind(4, image->toStdString());
            } else {
                add_link.bind(4);
            }
            add_link.bind(5, p.created_at.toStdString());
            add_link.exec();
            add_link.reset();
            ++summary.imported;
            ++done;
            if (options.progress && (done % PROGRESS_STEP == 0 || done == total) &&
                !options.progress(done, total)) {
                throw ImportCancelled();
            }
        }
        tx.commit();
    } catch (const SQLite::Exception& e) {
        if ((e.getErrorCode() & 0xff) == SQLITE_CONSTRAINT) {
            throw IntegrityError(e.what());
        }
        throw;
    }
    return summary;
}

ImportSummary import_bookmark_file(Database& db, const QString& path, const ImportOptions& options)
{
    const BookmarkFile file = read_bookmark_file(path);
    return import_bookmarks(db, file.bookmarks, options);
}

}  // namespace pellio
