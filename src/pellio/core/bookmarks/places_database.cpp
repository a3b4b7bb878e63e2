// A Firefox-family places.sqlite, read from a copy of the database and its journals.
#include "pellio/core/bookmarks/bookmark_file.h"
#include "pellio/core/bookmarks/read_progress.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <ranges>
#include <unordered_map>
#include <vector>

namespace pellio {

namespace {

// The latest second that still formats as a four-digit year.
constexpr qint64 MAX_SECS = 253402300799LL;
constexpr qint64 COPY_CHUNK_BYTES = qint64{1} << 20;

// What a running browser keeps beside its database: the write-ahead log holds the newest changes,
// a rollback journal the pages of an unfinished one.
const char* const COMPANIONS[] = {"", "-wal", "-journal"};

struct FileState {
    qint64 size = -1;
    QDateTime modified;
    bool operator==(const FileState&) const = default;
};

std::vector<FileState> states_of(const QString& path)
{
    std::vector<FileState> out;
    for (const char* suffix : COMPANIONS) {
        const QFileInfo info(path + QLatin1StringView(suffix));
        out.push_back(info.exists() ? FileState{info.size(), info.lastModified()} : FileState{});
    }
    return out;
}

// Copies one file in chunks, telling how many bytes of all the copies are done.
void copy_file(const QString& from, const QString& to, qint64& copied, qint64 all, ReadProgress& progress,
               qint64 span)
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly)) {
        throw BookmarkFileError("the browser's database cannot be read (" + in.errorString().toStdString() +
                                "); close the browser and try again");
    }
    if (!out.open(QIODevice::WriteOnly)) {
        throw BookmarkFileError("no copy of the browser's database can be made (" +
                                out.errorString().toStdString() + ")");
    }
    for (;;) {
        const QByteArray chunk = in.read(COPY_CHUNK_BYTES);
        if (chunk.isEmpty()) {
            break;
        }
        if (out.write(chunk) != chunk.size()) {
            throw BookmarkFileError("no copy of the browser's database can be made (" +
                                    out.errorString().toStdString() + ")");
        }
        copied += chunk.size();
        progress.at(all > 0 ? copied * span / all : 0);
    }
    if (in.error() != QFileDevice::NoError) {
        throw BookmarkFileError("the browser's database cannot be read (" + in.errorString().toStdString() +
                                "); close the browser and try again");
    }
}

// Copies the database with its log and journal into `dir`. A browser that writes meanwhile (a
// checkpoint moves pages from the log into the database) may leave a copy of two moments, so the
// copy is made again until the files stood still through it.
QString copy_places(const QString& path, const QTemporaryDir& dir, ReadProgress& progress, qint64 span)
{
    QString target = dir.filePath(QStringLiteral("places.sqlite"));
    for (int attempt = 0;; ++attempt) {
        const std::vector<FileState> before = states_of(path);
        qint64 all = 0;
        for (const FileState& state : before) {
            all += std::max<qint64>(0, state.size);
        }
        qint64 copied = 0;
        for (size_t i = 0; i < std::size(COMPANIONS); ++i) {
            const QString to = target + QLatin1StringView(COMPANIONS[i]);
            QFile::remove(to);
            if (before[i].size >= 0) {
                copy_file(path + QLatin1StringView(COMPANIONS[i]), to, copied, all, progress, span);
            }
        }
        if (states_of(path) == before || attempt == 2) {
            return target;
        }
    }
}

struct Folder {
    qint64 parent = 0;
    QString title;
    QString guid;
};

// A folder directly under the top one is a root container; the tags container holds copies of
// bookmarks that live elsewhere.
enum class Kind { Top, Root, Tags, UnderTags, Plain };

class FolderKinds {
public:
    explicit FolderKinds(SQLite::Database& places)
    {
        SQLite::Statement fq(places,
                             "SELECT id, COALESCE(parent, 0), COALESCE(title, ''), COALESCE(guid, '') "
                             "FROM moz_bookmarks WHERE type = 2;");
        while (fq.executeStep()) {
            _folders[fq.getColumn(0).getInt64()] =
                Folder{fq.getColumn(1).getInt64(), QString::fromStdString(fq.getColumn(2).getString()),
                       QString::fromStdString(fq.getColumn(3).getString())};
        }
    }

    QString title(qint64 id) const
    {
        const auto it = _folders.find(id);
        return it == _folders.end() ? QString() : it->second.title;
    }

    Kind kind_of(qint64 id)
    {
        std::vector<qint64> chain;
        Kind kind = Kind::Plain;
        for (qint64 at = id; chain.size() < 1000;) {
            if (const auto known = _kinds.find(at); known != _kinds.end()) {
                kind = known->second;
                break;
            }
            const auto it = _folders.find(at);
            if (it == _folders.end() || is_top(at)) {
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
            _kinds[link] = k;
            below = k;
        }
        if (chain.empty()) {
            _kinds[id] = kind;
        }
        return _kinds[id];
    }

private:
    bool is_top(qint64 id) const
    {
        const auto it = _folders.find(id);
        return it != _folders.end() &&
               (it->second.parent == 0 || it->second.guid == QLatin1StringView("root________"));
    }

    std::unordered_map<qint64, Folder> _folders;
    std::unordered_map<qint64, Kind> _kinds;
};

std::optional<qint64> plausible_secs(qint64 secs)
{
    if (secs <= 0 || secs > MAX_SECS) {
        return std::nullopt;
    }
    return secs;
}

std::vector<Bookmark> read_bookmarks(SQLite::Database& places, ReadProgress& progress, qint64 from,
                                     qint64 span)
{
    SQLite::Statement tables(places,
                             "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' "
                             "AND name IN ('moz_bookmarks', 'moz_places');");
    tables.executeStep();
    if (tables.getColumn(0).getInt() != 2) {
        throw BookmarkFileError("the file is an SQLite database but not a browser's places.sqlite");
    }
    SQLite::Statement count(places, "SELECT COUNT(*) FROM moz_bookmarks WHERE type = 1;");
    count.executeStep();
    const qint64 rows = std::max<qint64>(1, count.getColumn(0).getInt64());

    FolderKinds folders(places);
    std::vector<Bookmark> out;
    SQLite::Statement bq(places,
                         "SELECT COALESCE(b.parent, 0), COALESCE(b.title, ''), b.dateAdded, p.url "
                         "FROM moz_bookmarks b JOIN moz_places p ON p.id = b.fk "
                         "WHERE b.type = 1 ORDER BY b.id;");
    qint64 read = 0;
    while (bq.executeStep()) {
        if (++read % 1024 == 0) {
            progress.at(from + std::min(read, rows) * span / rows);
        }
        const qint64 parent = bq.getColumn(0).getInt64();
        const Kind kind = folders.kind_of(parent);
        if (kind == Kind::Tags || kind == Kind::UnderTags) {
            continue;
        }
        std::optional<QString> folder;
        if (kind == Kind::Plain) {
            folder = folders.title(parent);
        }
        std::optional<qint64> added;
        if (!bq.getColumn(2).isNull()) {
            added = plausible_secs(bq.getColumn(2).getInt64() / 1000000);
        }
        out.push_back(Bookmark{QString::fromStdString(bq.getColumn(3).getString()).trimmed(),
                               QString::fromStdString(bq.getColumn(1).getString()), folder, added,
                               QString()});
    }
    return out;
}

}  // namespace

// Steps: the copy by its bytes over the first half, the bookmarks by their rows over the second.
std::vector<Bookmark> read_places_database(const QString& path, ReadProgress& progress)
{
    const qint64 half = std::max<qint64>(0, progress.total() - progress.base()) / 2;
    // The copy is ours to open for writing: SQLite replays the log into it, or rolls back the
    // unfinished change of a journal, and no lock of the browser's is ever waited on.
    const QTemporaryDir dir;
    if (!dir.isValid()) {
        throw BookmarkFileError("no copy of the browser's database can be made (" +
                                dir.errorString().toStdString() + ")");
    }
    const QString copy = copy_places(path, dir, progress, half);
    try {
        SQLite::Database places(copy.toStdString(), SQLite::OPEN_READWRITE);
        return read_bookmarks(places, progress, half, half);
    } catch (const SQLite::Exception& e) {
        throw BookmarkFileError(std::string("the file is damaged or truncated (") + e.what() + ")");
    }
}

std::vector<Bookmark> read_places_database(const QString& path, const ReadOptions& options)
{
    ReadProgress progress(options, 2 * std::max<qint64>(1, QFileInfo(path).size()));
    return read_places_database(path, progress);
}

}  // namespace pellio
