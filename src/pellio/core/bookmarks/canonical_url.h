#pragma once

#include <QString>
#include <optional>

namespace pellio {

class Database;

// The key under which two addresses count as the same link: scheme and host in lower case, the
// default port dropped, an empty path as "/", everything else exactly as written.
QString canonical_url_key(const QString& url);

// An http or https address with a host.
bool is_web_address(const QString& url);

// The host of an address as the key writes it (lower case, no port or user), or empty.
QString url_host(const QString& url);

struct StoredLink {
    qint64 id = 0;
    QString title;
};

// A stored link (other than `except_id`) whose address has the same key as `url` once completed
// the way the database completes it; no value when there is none or `url` is empty.
std::optional<StoredLink> find_link_with_address(Database& db, const QString& url,
                                                 std::optional<qint64> except_id = std::nullopt);

}  // namespace pellio
