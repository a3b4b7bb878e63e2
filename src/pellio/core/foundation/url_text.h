#pragma once

// URLs as the user typed them: split and joined without re-encoding, completed and checked.

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <optional>

namespace pellio {

// "^https?://", any letter case.
extern const QRegularExpression VALID_URL_RE;

// A URL split by the generic syntax, keeping every character exactly as written.
// `has_query` and `has_fragment` keep an empty "?" or "#" so that joining gives the text back.
struct UrlParts {
    QString scheme;  // lower-cased
    QString netloc;
    QString path;
    QString params;  // after the last ";" of the path's last segment
    QString query;
    QString fragment;
    bool has_netloc = false;
    bool has_params = false;
    bool has_query = false;
    bool has_fragment = false;
};

UrlParts split_url(const QString& url);
QString join_url(const UrlParts& parts);

// Trims, and puts "https://" in front of anything that does not start with http:// or https://.
QString ensure_url(const std::optional<QString>& url);

// A URL that may be requested over HTTP(S), or InvalidValueError with
// "Empty URL", "Only http(s) URLs are allowed" or "Invalid URL".
QString normalize_http_url(const std::optional<QString>& raw,
                           const QStringList& allowed_schemes = {QStringLiteral("https"),
                                                                 QStringLiteral("http")});

}  // namespace pellio
