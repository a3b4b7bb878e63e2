#include "pellio/core/storage/backup_copy.h"

#include <sqlite3.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace pellio {

namespace {

// Long enough to ride out a write of the running window.
constexpr int BUSY_TIMEOUT_MS = 5000;

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

[[noreturn]] void fail(const QString& text)
{
    throw BackupError(text.toStdString());
}

QString sqlite_text(int rc)
{
    return QString::fromUtf8(sqlite3_errstr(rc));
}

// SQLite's text for `rc`; a file system that refuses to grow a file (no room, a size limit) says
// only "disk I/O error", so that case is named.
QString failure_text(int rc, sqlite3* db)
{
    const int err = sqlite3_system_errno(db);
    const bool refused_growth = (rc & 0xff) == SQLITE_IOERR && (err == ENOSPC || err == EFBIG);
    if ((rc & 0xff) == SQLITE_FULL || refused_growth) {
        return QStringLiteral("the disk is full (%1)").arg(sqlite_text(rc));
    }
    return sqlite_text(rc);
}

// One connection, closed on every way out.
class Connection {
public:
    Connection(const QString& path, int flags)
    {
        const int rc = sqlite3_open_v2(path.toUtf8().constData(), &_db, flags, nullptr);
        if (rc != SQLITE_OK) {
            // SQLite usually hands back a handle even when opening fails. Its message must be read
            // before the close, and the close must happen here because a throwing constructor
            // never reaches the destructor.
            const QString why = _db != nullptr ? QString::fromUtf8(sqlite3_errmsg(_db)) : sqlite_text(rc);
            sqlite3_close(_db);
            _db = nullptr;
            fail(QStringLiteral("Cannot open %1: %2").arg(shown(path), why));
        }
        sqlite3_extended_result_codes(_db, 1);
        sqlite3_busy_timeout(_db, BUSY_TIMEOUT_MS);
    }
    // sqlite3_close accepts null, so destroying a connection that close() has already emptied does
    // nothing.
    ~Connection() { sqlite3_close(_db); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* get() const { return _db; }
    // Closes now, so that a failure to finish writing is seen; SQLite's result code.
    int close()
    {
        const int rc = sqlite3_close(_db);
        _db = nullptr;
        return rc;
    }
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(_db)); }

    // The first column of the first row of `sql`; SQLite's error text as BackupError otherwise.
    QString first_text(const char* sql) const
    {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(_db, sql, -1, &st, nullptr);
        QString text;
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(st);
            if (rc == SQLITE_ROW) {
                text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            }
        }
        // Finalizing keeps the failed step's error on the connection, so sqlite3_errmsg below
        // still describes it. A statement that yields no row ends in SQLITE_DONE and gives an
        // empty text, not an error.
        sqlite3_finalize(st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE && rc != SQLITE_OK) {
            throw BackupError(sqlite3_errmsg(_db));
        }
        return text;
    }

private:
    sqlite3* _db = nullptr;
};

// Removes the temporary file and its journal unless told the file was kept.
class PartFile {
public:
    explicit PartFile(QString path) : _path(std::move(path)) {}
    ~PartFile()
    {
        if (!_kept) {
            QFile::remove(_path);
            QFile::remove(_path + QStringLiteral("-journal"));
        }
    }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    const QString& path() const { return _path; }
    void keep() { _kept = true; }

private:
    QString _path;
    bool _kept = false;
};

// The whole database of `from` copied into `to` in one step (one read transaction on `from`, one
// write transaction on `to`); SQLite's result code.
int copy_all(sqlite3* to, sqlite3* from)
{
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    // A failed init leaves its error on the destination connection, whichever side caused it.
    if (backup == nullptr) {
        return sqlite3_extended_errcode(to);
    }
    const int step = sqlite3_backup_step(backup, -1);
    const int finish = sqlite3_backup_finish(backup);
    // The step's own code has to win: after a step that ended in SQLITE_BUSY or SQLITE_LOCKED,
    // finish can still return SQLITE_OK, and an unfinished copy would pass for a complete one.
    return step == SQLITE_DONE ? finish : step;
}

void check_integrity(const Connection& db, const QString& path)
{
    QString verdict;
    try {
        // A sound database answers with the single row "ok"; otherwise the row read here is the
        // first problem reported. A file that is no database makes the statement itself fail,
        // which the catch turns into a message with the path.
        verdict = db.first_text("PRAGMA integrity_check;");
    } catch (const BackupError& e) {
        fail(QStringLiteral("The file %1 is damaged or not a database: %2")
                 .arg(shown(path), QString::fromUtf8(e.what())));
    }
    if (verdict != QLatin1StringView("ok")) {
        fail(QStringLiteral("The file %1 is damaged: %2").arg(shown(path), verdict));
    }
}

// Whether `dest` names the live file or one of its side files, which a copy must never replace.
bool is_library_file(const QString& source, const QString& dest)
{
    // Canonical paths see through symbolic links and "..", so an alias of the library is
    // recognised too. They are empty for a file that does not exist, so a new destination matches
    // nothing.
    const QString library = QFileInfo(source).canonicalFilePath();
    const QString target = QFileInfo(dest).canonicalFilePath();
    if (library.isEmpty() || target.isEmpty()) {
        return false;
    }
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        if (target == library + QLatin1StringView(suffix)) {
            return true;
        }
    }
    return false;
}

// A copy killed half way leaves its temporary file and journal beside `dest`; the next copy to the
// same name clears them. Only the names write_backup makes are touched.
void remove_leftovers(const QString& dest)
{
    const QFileInfo info(dest);
    const QDir dir = info.absoluteDir();
    const QRegularExpression own(QStringLiteral("^") + QRegularExpression::escape(info.fileName()) +
                                 QStringLiteral("\\.[0-9a-f]{1,8}\\.part(?:-journal)?$"));
    for (const QString& name : dir.entryList({QStringLiteral("*.part"), QStringLiteral("*.part-journal")},
                                             QDir::Files | QDir::Hidden | QDir::System)) {
        if (own.match(name).hasMatch()) {
            QFile::remove(dir.filePath(name));
        }
    }
}

}  // namespace

void write_backup(const QString& source, const QString& dest, bool read_only_source)
{
    if (!QFileInfo(source).isFile()) {
        fail(QStringLiteral("There is no library at %1.").arg(shown(source)));
    }
    if (!QFileInfo(QFileInfo(dest).absolutePath()).isDir()) {
        fail(QStringLiteral("There is no folder for the backup %1.").arg(shown(dest)));
    }
    if (is_library_file(source, dest)) {
        fail(QStringLiteral("A backup cannot replace the library itself (%1).").arg(shown(dest)));
    }
    remove_leftovers(dest);
    const QString suffix = QString::number(QRandomGenerator::global()->generate(), 16);
    PartFile part(dest + QLatin1Char('.') + suffix + QStringLiteral(".part"));
    {
        const Connection from(source, read_only_source ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
        Connection to(part.path(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        const int rc = copy_all(to.get(), from.get());
        if (rc != SQLITE_OK) {
            fail(QStringLiteral("Could not write the backup %1: %2")
                     .arg(shown(dest), failure_text(rc, to.get())));
        }
        // The copy carries the library's WAL flag; a backup stands alone without side files.
        QString mode;
        try {
            mode = to.first_text("PRAGMA journal_mode=DELETE;");
        } catch (const BackupError& e) {
            fail(QStringLiteral("Could not write the backup %1: %2")
                     .arg(shown(dest), QString::fromUtf8(e.what())));
        }
        if (mode != QLatin1StringView("delete")) {
            fail(QStringLiteral("Could not write the backup %1: journal mode %2").arg(shown(dest), mode));
        }
        check_integrity(to, source);
        const int closed = to.close();
        if (closed != SQLITE_OK) {
            fail(QStringLiteral("Could not write the backup %1: %2").arg(shown(dest), sqlite_text(closed)));
        }
    }
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(part.path().toStdU16String()),
                            std::filesystem::path(dest.toStdU16String()), ec);
    if (ec) {
        fail(QStringLiteral("Could not write the backup %1: %2")
                 .arg(shown(dest), QString::fromLocal8Bit(ec.message())));
    }
    part.keep();
}

void check_backup(const QString& path)
{
    if (!QFileInfo(path).isFile()) {
        fail(QStringLiteral("There is no file %1.").arg(shown(path)));
    }
    const Connection db(path, SQLITE_OPEN_READONLY);
    check_integrity(db, path);
    const QString tables = db.first_text(
        "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND lower(name) IN ('categories', "
        "'links');");
    // Both tables must exist: a database with only "links" counts 1 and is refused.
    if (tables != QLatin1StringView("2")) {
        fail(QStringLiteral("The file %1 is not a Pellio library.").arg(shown(path)));
    }
}

int page_size_of(sqlite3* db)
{
    sqlite3_stmt* st = nullptr;
    int size = 0;
    if (sqlite3_prepare_v2(db, "PRAGMA page_size;", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
        size = sqlite3_column_int(st, 0);
    }
    sqlite3_finalize(st);
    return size;
}

void match_page_size(const QString& path, int bytes)
{
    const Connection db(path, SQLITE_OPEN_READWRITE);
    if (page_size_of(db.get()) == bytes) {
        return;
    }
    // VACUUM is what applies a new page size, and it cannot do so in WAL mode, hence the order.
    // With a 4096-byte file and `bytes` 8192, the whole file is rebuilt.
    const std::string sql =
        "PRAGMA journal_mode=DELETE; PRAGMA page_size=" + std::to_string(bytes) + "; VACUUM;";
    // The size is read again because SQLite ignores an invalid one, such as 1000, without an
    // error.
    if (sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK ||
        page_size_of(db.get()) != bytes) {
        fail(QStringLiteral("Could not prepare the backup for restoring: %1").arg(db.error()));
    }
}

void replace_contents(sqlite3* live, const QString& source)
{
    const Connection from(source, SQLITE_OPEN_READONLY);
    // If `live` is in WAL mode, the page sizes must already match or the step fails with
    // SQLITE_READONLY. A copy that does not complete is rolled back, leaving the old contents;
    // `live` stays open and belongs to the caller.
    const int rc = copy_all(live, from.get());
    if (rc != SQLITE_OK) {
        fail(QStringLiteral("Could not restore the library: %1").arg(sqlite_text(rc)));
    }
}

}  // namespace pellio
