#include "pellio/core/sync/sync_engine.h"

#include "pellio/core/storage/db.h"
#include "pellio/core/sync/sync_batch.h"
#include "pellio/core/sync/sync_export.h"
#include "pellio/core/sync/sync_files.h"
#include "pellio/core/sync/sync_merge.h"
#include "pellio/core/sync/sync_store.h"

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <map>
#include <string>

namespace pellio {

using namespace sync;

namespace {

constexpr qint64 DAY_MS = qint64{24} * 3600 * 1000;
// 16 MiB of 4 KiB pages between two folds of the log into the file during a merge.
constexpr int MERGE_CHECKPOINT_PAGES = 4096;
constexpr qint64 WAL_LIMIT_BYTES = qint64{64} * 1024 * 1024;

struct Cancelled {};

void check_cancel(const std::atomic<bool>* cancel)
{
    if (cancel != nullptr && cancel->load()) {
        throw Cancelled{};
    }
}

// A row both added and deleted in one exchange is only deleted; added rows are not also edited.
void tidy(RowIds& added, RowIds& edited, RowIds& deleted)
{
    const auto clean = [](std::vector<qint64>& ids, const std::vector<qint64>& minus) {
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        std::vector<qint64> out;
        std::set_difference(ids.begin(), ids.end(), minus.begin(), minus.end(), std::back_inserter(out));
        ids = std::move(out);
    };
    for (auto kind : {&RowIds::categories, &RowIds::links, &RowIds::notes}) {
        clean(deleted.*kind, {});
        clean(added.*kind, deleted.*kind);
        std::vector<qint64> gone = deleted.*kind;
        gone.insert(gone.end(), (added.*kind).begin(), (added.*kind).end());
        std::sort(gone.begin(), gone.end());
        clean(edited.*kind, gone);
    }
}

QString tries_key(const QString& device, const QString& name)
{
    return QStringLiteral("tries/%1/%2").arg(device, name);
}

void forget_tries(SyncStore& store, const QString& device, const QString& name)
{
    SQLite::Statement st(store.db(), "DELETE FROM sync_state WHERE key=?;");
    st.bind(1, tries_key(device, name).toStdString());
    st.exec();
}

}  // namespace

// The engine's own connection to the library and sync's tables on it, kept between exchanges.
struct SyncEngine::Connection {
    std::unique_ptr<Database> db;
    std::unique_ptr<SyncStore> store;
};

SyncEngine::SyncEngine(QString db_path, QString data_dir, QString folder, QString device_id,
                       std::function<qint64()> now_ms)
    : _db_path(std::move(db_path)),
      _data_dir(std::move(data_dir)),
      _folder(std::move(folder)),
      _device_id(std::move(device_id)),
      _now_ms(now_ms ? std::move(now_ms) : [] { return QDateTime::currentMSecsSinceEpoch(); })
{
}

SyncEngine::~SyncEngine()
{
    if (_connection) {
        _connection->store.reset();
    }
}

SyncOutcome SyncEngine::run(const SyncRequest& request, const std::atomic<bool>* cancel)
{
    SyncOutcome outcome;
    if (!is_safe_id(_device_id)) {
        outcome.problem = SyncOutcome::Problem::other;
        outcome.detail = QStringLiteral("The device id is not valid.");
        return outcome;
    }
    // An unplugged drive or a service not running: nothing here changes until it is back.
    if (_folder.isEmpty() || !QFileInfo(_folder).isDir()) {
        outcome.problem = SyncOutcome::Problem::folder_missing;
        outcome.detail =
            QStringLiteral("The folder %1 does not exist.").arg(QDir::toNativeSeparators(_folder));
        return outcome;
    }
    try {
        _exchange(request, cancel, outcome);
    } catch (const Cancelled&) {
        outcome.problem = SyncOutcome::Problem::cancelled;
    } catch (const SQLite::Exception& e) {
        outcome.problem = SyncOutcome::Problem::database;
        outcome.detail = QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        outcome.problem = SyncOutcome::Problem::other;
        outcome.detail = QString::fromUtf8(e.what());
    }
    if (_connection) {
        try {
            outcome.outside_writes = _connection->db->data_version() != _version_at_start;
        } catch (const std::exception&) {
            outcome.outside_writes = true;
        }
    }
    // A failed exchange starts the next one from a fresh connection.
    if (outcome.problem == SyncOutcome::Problem::database) {
        _connection.reset();
    }
    tidy(outcome.added, outcome.edited, outcome.deleted);
    return outcome;
}

void SyncEngine::_exchange(const SyncRequest& request, const std::atomic<bool>* cancel, SyncOutcome& outcome)
{
    const QString root = QDir(_folder).filePath(QStringLiteral("Pellio"));
    const QString own_dir = QDir(root).filePath(_device_id);
    bool first_run = false;
    if (!_connection) {
        _connection = std::make_unique<Connection>();
        _connection->db = std::make_unique<Database>(_db_path);
        _connection->store = std::make_unique<SyncStore>(*_connection->db, _device_id);
        // A merge of a large library walks its indexes at random: a larger page cache than the
        // window's saves most of the reads.
        _connection->store->db().exec("PRAGMA cache_size=-32768;");
        // A log that grew during a merge is cut back to this once it has been folded in.
        _connection->store->db().exec("PRAGMA journal_size_limit=" + std::to_string(WAL_LIMIT_BYTES) + ";");
        _connection->store->ensure_tables();
        first_run = true;
    }
    SyncStore& store = *_connection->store;
    // Before anything is read: a commit by another connection from here on may be missed by this
    // exchange's look at what changed.
    _version_at_start = store.library().data_version();
    store.db().exec("PRAGMA synchronous=FULL;");
    store.db().exec("PRAGMA wal_autocheckpoint=1000;");
    const qint64 now = _now_ms();
    store.load_clock(now);

    SyncRequest asked = request;
    // The first exchange of this engine looks at every row whatever it is told: rows may have
    // changed while it was not running.
    asked.everything = asked.everything || first_run;
    detect_local_changes(store, asked, now);
    check_cancel(cancel);

    _publish(store, own_dir, outcome);

    // Merged rows may be lost to a power cut without harm: the progress that goes with them is lost
    // too, and the next exchange merges them again. What this device made itself stays fully synced.
    // The log is folded into the file every MERGE_CHECKPOINT_PAGES instead of every thousand, each
    // fold a wait for the disk; never held back for the whole merge, or a large one (or many small
    // files) would grow it to gigabytes.
    store.db().exec("PRAGMA synchronous=NORMAL;");
    store.db().exec("PRAGMA wal_autocheckpoint=" + std::to_string(MERGE_CHECKPOINT_PAGES) + ";");
    SyncMerger merger(store, _data_dir, now);
    QStringList picture_dirs;
    // Folders that are links are passed over: sync never reads out of the folder.
    const QStringList devices =
        is_plain_dir(root)
            ? QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name)
            : QStringList();
    for (const QString& device : devices) {
        if (is_safe_id(device)) {
            picture_dirs << QDir(QDir(root).filePath(device)).filePath(QStringLiteral("pictures"));
        }
    }
    for (const QString& device : devices) {
        if (device != _device_id && is_safe_id(device)) {
            _read_device(merger, device, QDir(root).filePath(device), picture_dirs, cancel, outcome);
        }
    }
    outcome.added = std::move(merger.added);
    outcome.edited = std::move(merger.edited);
    outcome.deleted = std::move(merger.deleted);

    SyncBatch batch(store);
    batch.begin();
    store.prune_tombstones(now - TOMBSTONE_DAYS * DAY_MS);
    batch.commit();
    store.db().exec("PRAGMA synchronous=FULL;");
    store.db().exec("PRAGMA wal_autocheckpoint=1000;");
    // Passive: the window's reads and writes go on while it runs. Then the log starts again from
    // its beginning at the next write, cut to the limit.
    store.db().exec("PRAGMA wal_checkpoint(PASSIVE);");
}

void SyncEngine::_publish(SyncStore& store, const QString& own_dir, SyncOutcome& outcome)
{
    const QString root = QFileInfo(own_dir).path();
    // A link planted in the folder would make this computer write elsewhere.
    if ((QFileInfo::exists(root) && !is_plain_dir(root)) ||
        (QFileInfo::exists(own_dir) && !is_plain_dir(own_dir)) || !QDir().mkpath(own_dir)) {
        outcome.problem = SyncOutcome::Problem::folder_unwritable;
        outcome.detail = QStringLiteral("Cannot make the folder %1.").arg(QDir::toNativeSeparators(own_dir));
        return;
    }
    qint64 seq = store.state(QStringLiteral("seq")).toLongLong();
    // Files of ours newer than the library knows (a restored library) keep their numbers.
    for (const SyncFileName& f : list_files(own_dir)) {
        seq = std::max(seq, f.seq);
    }
    WriteResult written = write_changes(store, _data_dir, own_dir, seq + 1);
    const std::vector<SyncFileName> own_files = list_files(own_dir);
    if (written.error.isEmpty() && own_files.size() > static_cast<size_t>(COMPACT_AFTER_FILES)) {
        const qint64 last = own_files.back().seq;
        const WriteResult snapshot = write_snapshot(store, _data_dir, own_dir, last + 1);
        written.bytes += snapshot.bytes;
        written.error = snapshot.error;
    }
    outcome.bytes_written += written.bytes;
    if (!written.error.isEmpty()) {
        outcome.problem = written.error == FOLDER_FULL ? SyncOutcome::Problem::folder_full
                                                       : SyncOutcome::Problem::folder_unwritable;
        outcome.detail = written.error;
    }
}

bool SyncEngine::_give_up(SyncStore& store, const QString& device, const QString& name)
{
    const QString key = tries_key(device, name);
    const QStringList was = store.state(key).split(QLatin1Char(':'));
    const qint64 now = _now_ms();
    const int tries = (was.size() == 2 ? was[0].toInt() : 0) + 1;
    const qint64 first = was.size() == 2 ? was[1].toLongLong() : now;
    store.set_state(key, QStringLiteral("%1:%2").arg(tries).arg(first));
    return tries >= GIVE_UP_TRIES && now - first >= GIVE_UP_AFTER_MS;
}

void SyncEngine::_read_device(SyncMerger& merger, const QString& device, const QString& dir,
                              const QStringList& picture_dirs, const std::atomic<bool>* cancel,
                              SyncOutcome& outcome)
{
    SyncStore& store = *_connection->store;
    auto [done, checksum] = store.progress(device);
    std::map<qint64, SyncFileName> files;
    std::vector<SyncFileName> copies;
    for (SyncFileName& f : list_files(dir)) {
        if (f.conflict_copy) {
            copies.push_back(std::move(f));
        } else {
            files.emplace(f.seq, std::move(f));
        }
    }
    // A device whose numbers started again (its library was replaced) is read from the start.
    const auto last_read = files.find(done);
    if ((!files.empty() && files.rbegin()->first < done) ||
        (last_read != files.end() &&
         trailer_checksum(QDir(dir).filePath(last_read->second.name)) != checksum)) {
        done = 0;
    }
    qint64 next = done + 1;
    if (!files.contains(next)) {
        // Older files were folded into a snapshot: start from the newest snapshot past what was read.
        for (auto it = files.rbegin(); it != files.rend() && it->first > done; ++it) {
            if (it->second.type == FileType::snapshot) {
                next = it->first;
                break;
            }
        }
    }
    const qint64 last = files.empty() ? 0 : files.rbegin()->first;
    for (; next <= last; ++next) {
        const auto it = files.find(next);
        const QString name = it != files.end() ? it->second.name : file_name(FileType::changes, next);
        const QString path = QDir(dir).filePath(name);
        if (it != files.end() && _merge_file(merger, device, path, picture_dirs, cancel, outcome, next)) {
            continue;
        }
        // Missing, cut, damaged, or waiting for a picture: tried again later, and once given up it
        // holds back nothing after it.
        if (!_give_up(store, device, name)) {
            ++outcome.files_skipped;
            break;
        }
        ++outcome.files_failed;
        if (it == files.end() ||
            !_merge_file(merger, device, path, picture_dirs, cancel, outcome, next, false)) {
            store.set_progress(device, next, trailer_checksum(path));
        }
    }
    for (const SyncFileName& copy : copies) {
        const QString path = QDir(dir).filePath(copy.name);
        const QString sum = trailer_checksum(path);
        if (!sum.isEmpty() && store.seen(device, copy.name, sum)) {
            continue;
        }
        if (_merge_file(merger, device, path, picture_dirs, cancel, outcome, -1)) {
            continue;
        }
        if (_give_up(store, device, copy.name)) {
            ++outcome.files_failed;
            store.mark_seen(device, copy.name, sum);
        } else {
            ++outcome.files_skipped;
        }
    }
}

bool SyncEngine::_merge_file(SyncMerger& merger, const QString& device, const QString& path,
                             const QStringList& picture_dirs, const std::atomic<bool>* cancel,
                             SyncOutcome& outcome, qint64 seq, bool whole_pictures)
{
    check_cancel(cancel);
    SyncStore& store = *_connection->store;
    const SyncFileContent content = read_file(path, device);
    if (!content.ok || (seq >= 0 && content.seq != seq) ||
        !merger.fetch_pictures(content.records, picture_dirs, whole_pictures)) {
        return false;
    }
    SyncBatch batch(store);
    for (const SyncRecord& record : content.records) {
        batch.begin();
        merger.apply(record);
        batch.step();
        if (cancel != nullptr && cancel->load()) {
            batch.commit();
            throw Cancelled{};
        }
    }
    batch.begin();
    merger.resolve_wanted_categories();
    if (seq >= 0) {
        store.set_progress(device, seq, content.checksum);
    } else {
        store.mark_seen(device, QFileInfo(path).fileName(), content.checksum);
    }
    forget_tries(store, device, QFileInfo(path).fileName());
    batch.commit();
    ++outcome.files_read;
    return true;
}

}  // namespace pellio
