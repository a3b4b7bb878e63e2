/*
 * Keeps dated copies of the library in one folder, where the file names are the only record: time,
 * kind and number are parsed from them on each pass, with no index beside them. Manual, daily,
 * upgrade and pre-restore copies all go through _backup_of, which picks a free name, writes the
 * file, prunes and remembers a failure for one later report. Restoring prepares a temporary copy
 * in the same folder and replaces the live contents as its last step. Writing and parsing names
 * must stay in step, or existing backups drop out of listing, pruning and the daily check.
 */
#include "pellio/core/storage/backups.h"

#include "pellio/core/foundation/constants.h"
#include "pellio/core/storage/db_connection.h"
#include "pellio/core/storage/local_tables.h"

#include <SQLiteCpp/Database.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <utility>

namespace pellio {

namespace {

// Counts copies, not days: when the program runs once a week, the seven reach back about seven
// weeks.
constexpr int KEPT_DAILY = 7;
constexpr qint64 RECENT_SECS = 24 * 60 * 60;
// A temporary file this old belongs to a copy that ended without tidying up (a crash).
constexpr qint64 STALE_PART_SECS = 60 * 60;

// Used both to write names and to read them back; the digit groups in parse_name's pattern must
// fit it.
const QString TIME_FORMAT = QStringLiteral("yyyyMMdd-HHmmss");

// Needs each kind the name pattern accepts: one left out here would be read back as Daily, the
// default of BackupInfo.
constexpr std::array KINDS = {BackupKind::Daily, BackupKind::Import, BackupKind::Upgrade,
                              BackupKind::Restore};

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

[[noreturn]] void fail(const QString& text)
{
    throw BackupError(text.toStdString());
}

// A file of the folder whose name parses, without looking inside.
struct Entry {
    BackupInfo info;
    // A name without a number is the first of its second; _free_name numbers further ones from 2.
    int sequence = 1;
};

// Gives no value for a name this store would not have written, which is what keeps such files out
// of the list and out of pruning.
std::optional<Entry> parse_name(const QDir& dir, const QString& name)
{
    // At most six digits for the number, so toInt cannot overflow.
    static const QRegularExpression pattern(
        QStringLiteral("^data-(\\d{8}-\\d{6})-(daily|import|upgrade|restore)(?:-(\\d{1,6}))?\\.db$"));
    const QRegularExpressionMatch m = pattern.match(name);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    Entry entry;
    entry.info.path = dir.filePath(name);
    entry.info.time = QDateTime::fromString(m.captured(1), TIME_FORMAT);
    // The pattern checks digits only; a month of 13 passes it and is turned away here.
    if (!entry.info.time.isValid()) {
        return std::nullopt;
    }
    for (const BackupKind kind : KINDS) {
        if (backup_kind_name(kind) == m.captured(2)) {
            entry.info.kind = kind;
        }
    }
    entry.sequence = m.hasCaptured(3) ? m.captured(3).toInt() : 1;
    return entry;
}

// The backups of the folder, newest first.
std::vector<Entry> entries_of(const QString& folder)
{
    const QDir dir(folder);
    std::vector<Entry> out;
    for (const QString& name : dir.entryList({QStringLiteral("data-*.db")}, QDir::Files)) {
        if (auto entry = parse_name(dir, name)) {
            out.push_back(std::move(*entry));
        }
    }
    // Compares the number as an integer, so within one second "-10" counts as newer than "-2",
    // which sorting by name would reverse.
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
        return a.info.time != b.info.time ? a.info.time > b.info.time : a.sequence > b.sequence;
    });
    return out;
}

// A failed query gives no value rather than 0, so that list() can tell an unreadable table from an
// empty one.
std::optional<qint64> count_rows(SQLite::Database& db, const char* sql)
{
    try {
        return db.execAndGet(sql).getInt64();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Removes the temporary copy of a restore and the side files SQLite made beside it.
class TemporaryCopy {
public:
    explicit TemporaryCopy(QString path) : _path(std::move(path)) {}
    ~TemporaryCopy()
    {
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
            QFile::remove(_path + QLatin1StringView(suffix));
        }
    }
    // A second owner of the same path would delete the files while the first still needs them.
    TemporaryCopy(const TemporaryCopy&) = delete;
    TemporaryCopy& operator=(const TemporaryCopy&) = delete;

    const QString& path() const { return _path; }

private:
    QString _path;
};

}  // namespace

// These words are also spelled out in parse_name's pattern; a new kind needs both, and a place in
// KINDS.
QString backup_kind_name(BackupKind kind)
{
    switch (kind) {
        case BackupKind::Import:
            return QStringLiteral("import");
        case BackupKind::Upgrade:
            return QStringLiteral("upgrade");
        case BackupKind::Restore:
            return QStringLiteral("restore");
        case BackupKind::Daily:
            break;
    }
    return QStringLiteral("daily");
}

// _dir is built from _data_dir, so _data_dir must stay declared first in the class. The folder
// itself is made only when a copy is written.
BackupStore::BackupStore(QString data_dir, BackupClock clock)
    : _data_dir(std::move(data_dir)),
      _dir(QDir(_data_dir).filePath(QStringLiteral("backups"))),
      _clock(clock ? std::move(clock) : BackupClock([] { return QDateTime::currentDateTime(); }))
{
}

QString BackupStore::make_backup(BackupKind kind)
{
    return _backup_of(QDir(_data_dir).filePath(DB_NAME), kind);
}

std::optional<QString> BackupStore::backup_if_due()
{
    const QDate today = _clock().date();
    for (const Entry& entry : entries_of(_dir)) {
        // Only a Daily copy counts: an Import copy made this morning does not stand in for
        // today's.
        if (entry.info.kind == BackupKind::Daily && entry.info.time.date() == today) {
            return std::nullopt;
        }
    }
    return make_backup(BackupKind::Daily);
}

void BackupStore::prune()
{
    const QDateTime now = _clock();
    int dailies = 0;
    for (const Entry& entry : entries_of(_dir)) {
        // Newest first, so the first seven daily copies met are the ones kept.
        const bool kept_daily = entry.info.kind == BackupKind::Daily && ++dailies <= KEPT_DAILY;
        // An eighth daily copy three hours old stays, an import copy 25 hours old goes. A time
        // ahead of the clock gives a negative age and stays too.
        if (!kept_daily && entry.info.time.secsTo(now) > RECENT_SECS) {
            QFile::remove(entry.info.path);
        }
    }
    const QDir dir(_dir);
    // File times come from the system, so they are measured against the system clock and not
    // _clock, which may be a fake.
    const QDateTime real_now = QDateTime::currentDateTime();
    for (const QFileInfo& part : dir.entryInfoList({QStringLiteral("*.part"), QStringLiteral("*.part-*")},
                                                   QDir::Files | QDir::Hidden)) {
        if (part.lastModified().secsTo(real_now) > STALE_PART_SECS) {
            QFile::remove(part.filePath());
        }
    }
}

std::vector<BackupInfo> BackupStore::list() const
{
    std::vector<BackupInfo> out;
    for (Entry& entry : entries_of(_dir)) {
        try {
            SQLite::Database db(entry.info.path.toStdString(), SQLite::OPEN_READONLY);
            entry.info.links = count_rows(db, "SELECT count(*) FROM links;");
            // An old library may have no notes table yet: it holds no notes.
            entry.info.notes = count_rows(db, "SELECT count(*) FROM notes;");
            // Zero notes is claimed only when links could be read and the schema confirms there is
            // no notes table; a table that exists but fails to read keeps no value.
            if (entry.info.links && !entry.info.notes &&
                count_rows(db, "SELECT count(*) FROM sqlite_master WHERE name = 'notes';") == 0) {
                entry.info.notes = 0;
            }
        } catch (const std::exception&) {
            // Listed without counts: the restore itself says what is wrong with the file.
        }
        out.push_back(std::move(entry.info));
    }
    return out;
}

bool BackupStore::claim_failure_report()
{
    // A call before any failure returns here without using up the single report.
    if (!_failed || _reported) {
        return false;
    }
    _reported = true;
    return true;
}

Database::LayoutChangeHook BackupStore::upgrade_hook()
{
    // The hook holds a plain pointer to this store, which must therefore outlive every Database
    // that may still call it.
    return [this](const QString& db_path) {
        try {
            _backup_of(db_path, BackupKind::Upgrade);
        } catch (const BackupError&) {
            // Kept for claim_failure_report: a folder that cannot be written must not keep the
            // library from opening.
        }
    };
}

void BackupStore::restore(Database& db, const QString& file)
{
    check_backup(file);
    // Canonical paths see through symbolic links and relative parts. They are empty for a file
    // that does not exist, hence the check before comparing.
    const QString library = QFileInfo(db.db_path).canonicalFilePath();
    if (!library.isEmpty() && QFileInfo(file).canonicalFilePath() == library) {
        fail(QStringLiteral("The file %1 is the library itself.").arg(shown(file)));
    }
    if (!QDir().mkpath(_dir)) {
        fail(QStringLiteral("Cannot create the backup folder %1.").arg(shown(_dir)));
    }
    sqlite3* live = connection_of(db).getHandle();
    // The random part keeps two restores from sharing a file; the ".part" ending lets prune()
    // clear it away after a crash.
    const QString suffix = QString::number(QRandomGenerator::global()->generate(), 16);
    const TemporaryCopy copy(
        QDir(_dir).filePath(QStringLiteral("restore-") + suffix + QStringLiteral(".part")));
    write_backup(file, copy.path(), true);
    // Must come before the copy is opened as a Database, which switches it to WAL, where the page
    // size can no longer change.
    match_page_size(copy.path(), page_size_of(live));
    try {
        // Constructing it is the whole work: the layout is checked and missing tables and columns
        // are added. It closes at the end of the block, before the copy is read again.
        Database upgraded(copy.path());
    } catch (const DatabaseLayoutError& e) {
        fail(QStringLiteral("The file %1 is not a Pellio library: %2")
                 .arg(shown(file), QString::fromUtf8(e.what())));
    } catch (const std::exception& e) {
        fail(QStringLiteral("The file %1 cannot be restored: %2")
                 .arg(shown(file), QString::fromUtf8(e.what())));
    }
    // After the upgrade, so that an older layout of the program's own is whole by now.
    const QStringList foreign = layout_differences(copy.path());
    if (!foreign.isEmpty()) {
        fail(QStringLiteral("The file %1 is not laid out as a Pellio library, so nothing was restored: %2.")
                 .arg(shown(file), foreign.join(QStringLiteral("; "))));
    }
    try {
        // This also prunes, which may remove `file` itself if it is an old backup; from here on
        // only the temporary copy is read.
        _backup_of(db.db_path, BackupKind::Restore);
    } catch (const BackupError& e) {
        fail(QStringLiteral("Nothing was restored, because the library could not be backed up first: %1")
                 .arg(QString::fromUtf8(e.what())));
    }
    try {
        // Done before replace_contents, so that its single transaction brings over a finished
        // copy.
        keep_local_tables(db.db_path, copy.path());
    } catch (const std::exception& e) {
        fail(QStringLiteral("The file %1 cannot be restored: %2")
                 .arg(shown(file), QString::fromUtf8(e.what())));
    }
    replace_contents(live, copy.path());
}

QString BackupStore::_backup_of(const QString& db_path, BackupKind kind)
{
    try {
        if (!QDir().mkpath(_dir)) {
            fail(QStringLiteral("Cannot create the backup folder %1.").arg(shown(_dir)));
        }
        QString dest = QDir(_dir).filePath(_free_name(_clock(), kind));
        write_backup(db_path, dest);
        // Only after the new copy is in place, so a failed write never costs an old backup.
        prune();
        return dest;
    } catch (const BackupError& e) {
        // Recorded before rethrowing, because the upgrade hook swallows the error and this is then
        // its only trace.
        _failed = true;
        _last_failure = QString::fromUtf8(e.what());
        throw;
    }
}

QString BackupStore::_free_name(const QDateTime& time, BackupKind kind) const
{
    const QString stem =
        QStringLiteral("data-") + time.toString(TIME_FORMAT) + QLatin1Char('-') + backup_kind_name(kind);
    QString name = stem + QStringLiteral(".db");
    // If the plain name and "-2" are both taken, the loop ends with "-3".
    for (int n = 2; QFileInfo::exists(QDir(_dir).filePath(name)); ++n) {
        name = stem + QLatin1Char('-') + QString::number(n) + QStringLiteral(".db");
    }
    return name;
}

}  // namespace pellio
