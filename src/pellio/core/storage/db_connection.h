#pragma once

// The SQLite connection under a Database. For storage's own sources, for a unit that keeps tables
// of its own in the library file and must commit them in one transaction with the rows it writes
// through Database (sync), and for tests. The data tables are read and written through Database.

namespace SQLite {
class Database;
}

namespace pellio {

class Database;

// Fails with "The database connection is closed." once `db` is closed.
SQLite::Database& connection_of(Database& db);

}  // namespace pellio
