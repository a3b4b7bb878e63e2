#pragma once

// The pure half of site icon discovery: which addresses to try, in which order, and what to
// name the file that one of them gives. No network, no files.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace pellio {

// "<scheme>://<netloc>" of a normalised URL: no path, query, fragment or final slash.
QString site_base(const QString& normalized_url);

// The four addresses every site is tried at, in this order.
QStringList fixed_icon_candidates(const QString& base);

// A declared icon address resolved against the site's root, not the page's own URL: absolute
// ones unchanged, "//host/x" with the base's scheme, "/x" and "x" both under the base.
// Kept as written (no trimming, no re-encoding), so that it compares equal to a fixed candidate.
QString resolve_icon_href(const QString& href, const QString& base);

// The link tags that declare an icon, left to right without overlap, as (start, length) in
// `page_text`: from "<link" (any case) to the next ">", holding "rel=", an optional quote and
// "shortcut icon", "icon" or "apple-touch-icon" (any case; only the start of the value counts).
// Linear in the page; stops early, with the tags found so far, once `deadline` has passed.
QList<std::pair<qsizetype, qsizetype>> find_icon_link_tags(
    const QString& page_text, const QDeadlineTimer& deadline = QDeadlineTimer(QDeadlineTimer::Forever));

// Puts the icons declared by the page's link tags in front of `candidates`, the last tag
// first; an address already in the list is left where it is.
void add_declared_icons(QStringList& candidates, const QString& page_text, const QString& base,
                        const QDeadlineTimer& deadline = QDeadlineTimer(QDeadlineTimer::Forever));

// The declared icons (last tag first) followed by the fixed ones.
QStringList collect_icon_candidates(const QString& page_text, const QString& base);

// The extension of a file name from its last dot, dot included; leading dots start none
// (".png" and "..png" have none). Letter case as given.
QString file_name_extension(const QString& name);

// A page body as UTF-8 text; bytes that are not valid UTF-8 are dropped.
QString decode_page_text(const QByteArray& body);

// The extension, dot included, for an icon served with `content_type` from `url`: from an
// "image/..." type through the MIME table, else from the URL's last path segment, else ".ico".
QString icon_extension(const QByteArray& content_type, const QString& url);

}  // namespace pellio
