/*
 * Replaces the sync tables of a library copy with those of the live library, over a connection to
 * the copy with the live file attached as "live". Tables, rows, indexes and row id counters change
 * in one transaction, so a failure halfway leaves the copy's own in place.
 */
#include "pellio/core/storage/local_tables.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <string>
#include <utility>
#include <vector>

namespace pellio {

namespace {

// A bare underscore matches any character in LIKE; without the escape, a table called "syncing"
// would be taken too.
const char* const LOCAL_NAMES = "name LIKE 'sync\\_%' ESCAPE '\\'";

std::string quoted(const std::string& name)
{
    std::string out = "\"";
    for (const char c : name) {
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return out + "\"";
}

std::vector<std::pair<std::string, std::string>> objects(SQLite::Database& db, const char* schema,
                                                         const char* type)
{
    SQLite::Statement st(db, std::string("SELECT name, sql FROM ") + schema + ".sqlite_master WHERE type='" +
                                 type + "' AND sql IS NOT NULL AND " + LOCAL_NAMES + ";");
    // Collected in full before returning, so the caller can drop and create tables with no SELECT
    // still open on the schema.
    std::vector<std::pair<std::string, std::string>> out;
    while (st.executeStep()) {
        out.emplace_back(st.getColumn(0).getString(), st.getColumn(1).getString());
    }
    return out;
}

}  // namespace

void keep_local_tables(const QString& live_path, const QString& copy_path)
{
    SQLite::Database copy(copy_path.toStdString(), SQLite::OPEN_READWRITE);
    SQLite::Statement attach(copy, "ATTACH DATABASE ? AS live;");
    attach.bind(1, live_path.toStdString());
    attach.exec();
    {
        SQLite::Transaction tx(copy);
        for (const auto& [name, sql] : objects(copy, "main", "table")) {
            copy.exec("DROP TABLE main." + quoted(name) + ";");
        }
        for (const auto& [name, sql] : objects(copy, "live", "table")) {
            // The stored statement names no schema, so it creates the table in main, with the
            // column order that SELECT * relies on.
            copy.exec(sql);
            copy.exec("INSERT INTO main." + quoted(name) + " SELECT * FROM live." + quoted(name) + ";");
        }
        for (const auto& [name, sql] : objects(copy, "live", "index")) {
            copy.exec(sql);
        }
        // SQLite makes sqlite_sequence only once a table uses AUTOINCREMENT, so it may be absent.
        const bool counted =
            copy.execAndGet("SELECT COUNT(*) FROM live.sqlite_master WHERE name='sqlite_sequence';")
                .getInt() > 0;
        if (counted) {
            // Counters only rise: 40 in the copy and 55 live gives 55, while 60 and 55 stays 60.
            copy.exec(
                "UPDATE main.sqlite_sequence SET seq = max(seq, coalesce((SELECT l.seq FROM "
                "live.sqlite_sequence l WHERE l.name = main.sqlite_sequence.name), 0));");
        }
        tx.commit();
    }
    // SQLite cannot detach inside a transaction, hence the inner block that ends it first.
    copy.exec("DETACH DATABASE live;");
}

}  // namespace pellio
