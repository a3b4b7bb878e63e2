#pragma once

#include "pellio/core/storage/rows.h"

#include <QString>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace pellio {

class Database;

// The links statement of list_links: newest first, with the category name.
extern const std::string LINK_LIST_SQL;

// Makes LinkRows of that statement's rows. Texts that repeat from row to row (the few category
// names, the timestamp of links added together) share one string instead of a copy per row.
class LinkRowDecoder {
public:
    void decode(sqlite3_stmt* st, LinkRow& row);

private:
    QString _category(const char* text, int bytes);
    QString _created_at(const char* text, int bytes);

    std::vector<std::pair<std::string, QString>> _categories;
    std::pair<std::string, QString> _last_created;
};

// Reads every link in the order of list_links, a batch at a time, in one pass over the table: a
// render shows the first rows while the rest are still to come. It reads over a connection of its
// own, so a write on the database's connection between two batches is never held up by it; it
// sees the library as it was when the first batch was read.
class LinkReader {
public:
    // Fails like the database's own operations (closed connection, unreadable file).
    explicit LinkReader(Database& db);
    ~LinkReader();
    LinkReader(const LinkReader&) = delete;
    LinkReader& operator=(const LinkReader&) = delete;

    // Appends up to max_rows further rows to out. Returns false once every row has been read; the
    // connection is closed then. SQLite's errors pass through as SQLite::Exception.
    bool read(std::vector<LinkRow>& out, int max_rows);
    bool done() const { return _st == nullptr; }
    // Rows read so far.
    int count() const { return _count; }

private:
    void _close();

    sqlite3* _db = nullptr;
    sqlite3_stmt* _st = nullptr;
    int _count = 0;
    LinkRowDecoder _decoder;
};

}  // namespace pellio
