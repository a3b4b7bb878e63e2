#pragma once

#include "pellio/core/net/link_check.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <optional>
#include <vector>

namespace SQLite {
class Database;
}

namespace pellio {

class Database;

// The tables of link checks and icon look-ups: ours alone, added to a file like any upgrade.
void create_link_care_tables(SQLite::Database& db);
// Whether a file lacks one of them (opening it then changes its layout).
bool link_care_tables_missing(SQLite::Database& db);

// The latest check of a link, for the address it had then.
struct LinkCheck {
    qint64 link_id = 0;
    QString url;
    LinkStatus status = LinkStatus::unknown;
    int http_status = 0;
    QString new_url;
    QString detail;
    QString checked_at;
};

// Reads and writes those tables over the library's connection. A check speaks for the address it
// was made on: once a link's address changes, its check no longer counts.
class LinkCheckStore {
public:
    explicit LinkCheckStore(Database& db) : _db(db) {}

    // Stores the checks in one transaction, each replacing the link's earlier one; checks of links
    // that are gone are dropped.
    void save(const std::vector<LinkCheck>& checks);
    // The links whose current address was last found broken.
    QSet<qint64> broken_ids();
    // The links whose current address was last found moved, with the new address.
    std::vector<LinkCheck> moved();
    std::optional<LinkCheck> check_of(qint64 link_id);

    // A host whose icon could not be found, and when.
    void remember_icon_miss(const QString& host, const QDateTime& when = QDateTime::currentDateTimeUtc());
    void forget_icon_miss(const QString& host);
    // The hosts that had no icon since `since`.
    QSet<QString> icon_misses_since(const QDateTime& since);

private:
    std::vector<LinkCheck> _read(const char* where, qint64 link_id = 0);

    Database& _db;
};

}  // namespace pellio
