#include "pellio/core/bookmarks/canonical_url.h"

#include "pellio/core/foundation/url_text.h"
#include "pellio/core/storage/db.h"

namespace pellio {

namespace {

struct Authority {
    QString userinfo;  // with its "@", or empty
    QString host;
    QString port;  // without its ":"
    bool has_port = false;
};

Authority split_authority(const QString& netloc)
{
    Authority a;
    QString rest = netloc;
    const qsizetype at = rest.lastIndexOf(u'@');
    if (at >= 0) {
        a.userinfo = rest.left(at + 1);
        rest = rest.mid(at + 1);
    }
    // An IPv6 literal keeps its colons inside the brackets.
    const qsizetype bracket = rest.lastIndexOf(u']');
    const qsizetype colon = rest.lastIndexOf(u':');
    if (colon >= 0 && colon > bracket) {
        a.host = rest.left(colon);
        a.port = rest.mid(colon + 1);
        a.has_port = true;
    } else {
        a.host = rest;
    }
    return a;
}

}  // namespace

QString canonical_url_key(const QString& url)
{
    UrlParts parts = split_url(url.trimmed());
    if (parts.has_netloc) {
        Authority a = split_authority(parts.netloc);
        // "h:80:80" splits as host "h:80" and port 80: dropping the port would make a key whose own
        // key drops the next one. An authority with more than one port is kept as written.
        const bool malformed = a.host.mid(a.host.lastIndexOf(u']') + 1).contains(u':');
        const bool default_port =
            a.has_port && !malformed &&
            (a.port.isEmpty() ||
             (parts.scheme == QLatin1StringView("http") && a.port == QLatin1StringView("80")) ||
             (parts.scheme == QLatin1StringView("https") && a.port == QLatin1StringView("443")));
        QString netloc = a.userinfo + a.host.toLower();
        if (a.has_port && !default_port) {
            netloc += u':' + a.port;
        }
        parts.netloc = netloc;
        if (parts.path.isEmpty()) {
            parts.path = QStringLiteral("/");
        }
    }
    return join_url(parts);
}

bool is_web_address(const QString& url)
{
    const UrlParts parts = split_url(url.trimmed());
    return (parts.scheme == QLatin1StringView("http") || parts.scheme == QLatin1StringView("https")) &&
           parts.has_netloc && !split_authority(parts.netloc).host.isEmpty();
}

QString url_host(const QString& url)
{
    const UrlParts parts = split_url(url.trimmed());
    return parts.has_netloc ? split_authority(parts.netloc).host.toLower() : QString();
}

std::optional<StoredLink> find_link_with_address(Database& db, const QString& url,
                                                 std::optional<qint64> except_id)
{
    const QString completed = ensure_url(url);
    if (completed.isEmpty()) {
        return std::nullopt;
    }
    const QString key = canonical_url_key(completed);
    // Newest first: the question names the most recent match.
    for (const LinkRow& row : db.list_links()) {
        if (except_id && row.id == *except_id) {
            continue;
        }
        if (canonical_url_key(row.url) == key) {
            return StoredLink{row.id, row.title};
        }
    }
    return std::nullopt;
}

}  // namespace pellio
