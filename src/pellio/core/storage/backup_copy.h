#pragma once

#include <QString>
#include <stdexcept>

struct sqlite3;

namespace pellio {

// A backup could not be made, or a file cannot be restored; what() says why in a sentence.
class BackupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes a consistent copy of the SQLite database at `source` to `dest`, through SQLite's backup
// API over a connection of its own, so another connection or process may write meanwhile. The copy
// is written under a temporary name beside `dest`, checked with integrity_check and only then
// renamed into place: a full disk or any other failure leaves nothing under `dest` (an existing
// file there stays as it was) and ends in BackupError. The copy is a self-contained file (rollback
// journal, not WAL). `source` is opened read-only when `read_only_source` is set (a file chosen
// by the user, which must not change); the live library is opened for writing only so that SQLite
// tidies its WAL files as usual.
void write_backup(const QString& source, const QString& dest, bool read_only_source = false);

// Fails with BackupError, reading the file only, unless `path` is a SQLite file that passes
// integrity_check and holds the library's "categories" and "links" tables.
void check_backup(const QString& path);

// Gives the database file at `path` the page size `bytes`, rewriting it when it differs (a backup
// written by an older SQLite can use another size, and a WAL database only takes pages of its own).
void match_page_size(const QString& path, int bytes);

// Replaces everything in the database open on `live` with the database file at `source`, as one
// transaction of `live`: on any failure (a full disk, a lock held too long) the library stays as it
// was and BackupError says why. The connection stays open and usable.
void replace_contents(sqlite3* live, const QString& source);

// The page size of the database open on `db`.
int page_size_of(sqlite3* db);

}  // namespace pellio
