#include "pellio/core/bookmarks/bookmark_file.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>
#include <nlohmann/json.hpp>
#include <ranges>

#include <unordered_map>

namespace pellio {

namespace {

// The latest second that still formats as a four-digit year.
constexpr qint64 MAX_SECS = 253402300799LL;
// Microseconds between 1601-01-01 and 1970-01-01, the epoch of Chromium's times.
constexpr qint64 WINDOWS_EPOCH_OFFSET_US = 11644473600LL * 1000000LL;

std::optional<qint64> plausible_secs(qint64 secs)
{
    if (secs <= 0 || secs > MAX_SECS) {
        return std::nullopt;
    }
    return secs;
}

QString text_of(const nlohmann::json& node, const char* key)
{
    const auto it = node.find(key);
    if (it == node.end() || !it->is_string()) {
        return QString();
    }
    return QString::fromStdString(it->get_ref<const std::string&>());
}

std::optional<qint64> chromium_time(const nlohmann::json& node)
{
    const auto it = node.find("date_added");
    if (it == node.end()) {
        return std::nullopt;
    }
    qint64 micros = 0;
    if (it->is_string()) {
        bool ok = false;
        micros = QString::fromStdString(it->get_ref<const std::string&>()).toLongLong(&ok);
        if (!ok) {
            return std::nullopt;
        }
    } else if (it->is_number_integer()) {
        micros = it->get<qint64>();
    } else {
        return std::nullopt;
    }
    if (micros <= WINDOWS_EPOCH_OFFSET_US) {
        return std::nullopt;
    }
    return plausible_secs((micros - WINDOWS_EPOCH_OFFSET_US) / 1000000);
}

bool starts_with_ci(const QByteArray& data, qsizetype from, const char* prefix)
{
    const QByteArray p(prefix);
    return data.size() - from >= p.size() && data.mid(from, p.size()).toLower() == p.toLower();
}

}  // namespace

std::optional<qint64> parse_add_date(const QString& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok) {
        return std::nullopt;
    }
    // 10^11 seconds is beyond the year 5000, so larger values are finer units.
    if (value > 100000000000000LL) {
        return plausible_secs(value / 1000000);
    }
    if (value > 100000000000LL) {
        return plausible_secs(value / 1000);
    }
    return plausible_secs(value);
}

std::vector<Bookmark> parse_chromium_bookmarks(const QByteArray& data)
{
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(data.begin(), data.end());
    } catch (const nlohmann::json::exception& e) {
        throw BookmarkFileError(std::string("the file is damaged or truncated (") + e.what() + ")");
    }
    const auto roots = doc.is_object() ? doc.find("roots") : doc.end();
    if (!doc.is_object() || roots == doc.end() || !roots->is_object()) {
        throw BookmarkFileError("the file is JSON but not a browser's bookmark file (it has no \"roots\")");
    }

    std::vector<Bookmark> out;
    struct Frame {
        const nlohmann::json* node;
        std::optional<QString> folder;
    };
    std::vector<Frame> stack;
    // Roots in reverse so that the stack hands them out in file order.
    std::vector<const nlohmann::json*> root_nodes;
    for (const auto& [name, root] : roots->items()) {
        if (root.is_object()) {
            root_nodes.push_back(&root);
        }
    }
    for (const auto* root : std::views::reverse(root_nodes)) {
        // A root container's own children have no category.
        const auto children = root->find("children");
        if (children != root->end() && children->is_array()) {
            for (auto c = children->rbegin(); c != children->rend(); ++c) {
                stack.push_back({&*c, std::nullopt});
            }
        }
    }
    while (!stack.empty()) {
        const Frame frame = stack.back();
        stack.pop_back();
        const nlohmann::json& node = *frame.node;
        if (!node.is_object()) {
            continue;
        }
        const QString type = text_of(node, "type");
        if (type == QLatin1StringView("url")) {
            out.push_back(Bookmark{text_of(node, "url").trimmed(), text_of(node, "name"), frame.folder,
                                   chromium_time(node), QString()});
        } else if (type == QLatin1StringView("folder")) {
            const auto children = node.find("children");
            if (children != node.end() && children->is_array()) {
                const QString name = text_of(node, "name");
                for (auto c = children->rbegin(); c != children->rend(); ++c) {
                    stack.push_back({&*c, name});
                }
            }
        }
    }
    return out;
}

std::vector<Bookmark> read_places_database(const QString& path)
{
    // immutable=1: no lock is taken and no journal is read or written, so a running browser's
    // lock does not matter and the file is never touched.
    const QString uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) +
                        QStringLiteral("?mode=ro&immutable=1");
    std::vector<Bookmark> out;
    try {
        SQLite::Database places(uri.toStdString(), SQLite::OPEN_READONLY | SQLite::OPEN_URI);
        SQLite::Statement tables(places,
                                 "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' "
                                 "AND name IN ('moz_bookmarks', 'moz_places');");
        tables.executeStep();
        if (tables.getColumn(0).getInt() != 2) {
            throw BookmarkFileError("the file is an SQLite database but not a browser's places.sqlite");
        }

        struct Folder {
            qint64 parent = 0;
            QString title;
            QString guid;
        };
        std::unordered_map<qint64, Folder> folders;
        SQLite::Statement fq(places,
                             "SELECT id, COALESCE(parent, 0), COALESCE(title, ''), COALESCE(guid, '') "
                             "FROM moz_bookmarks WHERE type = 2;");
        while (fq.executeStep()) {
            folders[fq.getColumn(0).getInt64()] =
                Folder{fq.getColumn(1).getInt64(), QString::fromStdString(fq.getColumn(2).getString()),
                       QString::fromStdString(fq.getColumn(3).getString())};
        }
        auto is_top = [&](qint64 id) {
            const auto it = folders.find(id);
            return it != folders.end() &&
                   (it->second.parent == 0 || it->second.guid == QLatin1StringView("root________"));
        };
        // A folder directly under the top one is a root container; the tags container holds copies
        // of bookmarks that live elsewhere.
        enum class Kind { Top, Root, Tags, UnderTags, Plain };
        std::unordered_map<qint64, Kind> kinds;
        auto kind_of = [&](qint64 id) {
            std::vector<qint64> chain;
            Kind kind = Kind::Plain;
            for (qint64 at = id; chain.size() < 1000;) {
                if (const auto known = kinds.find(at); known != kinds.end()) {
                    kind = known->second;
                    break;
                }
                const auto it = folders.find(at);
                if (it == folders.end() || is_top(at)) {
                    kind = Kind::Top;
                    break;
                }
                if (it->second.guid == QLatin1StringView("tags________") ||
                    (is_top(it->second.parent) && it->second.title == QLatin1StringView("tags"))) {
                    kind = Kind::Tags;
                    break;
                }
                chain.push_back(at);
                at = it->second.parent;
            }
            // Walk back down: what sits under the tags container is a tag; under the top, a root.
            Kind below = kind;
            for (const auto& link : std::views::reverse(chain)) {
                Kind k = Kind::Plain;
                if (below == Kind::Tags || below == Kind::UnderTags) {
                    k = Kind::UnderTags;
                } else if (below == Kind::Top) {
                    k = Kind::Root;
                }
                kinds[link] = k;
                below = k;
            }
            if (chain.empty()) {
                kinds[id] = kind;
            }
            return kinds[id];
        };

        SQLite::Statement bq(places,
                             "SELECT COALESCE(b.parent, 0), COALESCE(b.title, ''), b.dateAdded, p.url "
                             "FROM moz_bookmarks b JOIN moz_places p ON p.id = b.fk "
                             "WHERE b.type = 1 ORDER BY b.id;");
        while (bq.executeStep()) {
            const qint64 parent = bq.getColumn(0).getInt64();
            const Kind kind = kind_of(parent);
            if (kind == Kind::Tags || kind == Kind::UnderTags) {
                continue;
            }
            std::optional<QString> folder;
            if (kind == Kind::Plain) {
                folder = folders[parent].title;
            }
            std::optional<qint64> added;
            if (!bq.getColumn(2).isNull()) {
                added = plausible_secs(bq.getColumn(2).getInt64() / 1000000);
            }
            out.push_back(Bookmark{QString::fromStdString(bq.getColumn(3).getString()).trimmed(),
                                   QString::fromStdString(bq.getColumn(1).getString()), folder, added,
                                   QString()});
        }
    } catch (const SQLite::Exception& e) {
        throw BookmarkFileError(std::string("the file is damaged or truncated (") + e.what() + ")");
    }
    return out;
}

BookmarkFile read_bookmark_file(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        throw BookmarkFileError("the file does not exist");
    }
    if (!info.isFile()) {
        throw BookmarkFileError("it is not a file");
    }
    if (info.size() > MAX_BOOKMARK_FILE_BYTES) {
        throw BookmarkFileError("the file is larger than 256 MiB");
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw BookmarkFileError("the file cannot be read (" + file.errorString().toStdString() + ")");
    }
    const QByteArray head = file.peek(16);
    if (head.size() == 16 && head.startsWith(QByteArrayLiteral("SQLite format 3"))) {
        file.close();
        return BookmarkFile{BookmarkFormat::FirefoxPlaces, read_places_database(path)};
    }
    // The size may have grown since it was checked; never read past the limit.
    const QByteArray data = file.read(MAX_BOOKMARK_FILE_BYTES + 1);
    if (data.size() > MAX_BOOKMARK_FILE_BYTES) {
        throw BookmarkFileError("the file is larger than 256 MiB");
    }
    qsizetype at = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (at < data.size() &&
           (data[at] == ' ' || data[at] == '\t' || data[at] == '\r' || data[at] == '\n')) {
        ++at;
    }
    if (starts_with_ci(data, at, "<!DOCTYPE NETSCAPE-Bookmark-file-1")) {
        return BookmarkFile{BookmarkFormat::Html, parse_bookmark_html(data)};
    }
    if (at < data.size() && data[at] == '{') {
        return BookmarkFile{BookmarkFormat::ChromiumJson, parse_chromium_bookmarks(data)};
    }
    if (data.isEmpty()) {
        throw BookmarkFileError("the file is empty");
    }
    throw BookmarkFileError(
        "it is not a bookmark file (expected an HTML bookmark file, a Chromium \"Bookmarks\" file "
        "or a Firefox places.sqlite)");
}

}  // namespace pellio
