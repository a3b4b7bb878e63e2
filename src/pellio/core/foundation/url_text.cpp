/*
 * Splits URLs into parts, joins them again, and completes or refuses what a user typed.
 * normalize_http_url is the full path: it trims, lets ensure_url add a missing scheme, splits,
 * checks scheme and host, and joins. Nothing is decoded or encoded on the way, and the has_ flags
 * carry empty parts through, so only the scheme's letter case can change between split_url and
 * join_url.
 */
#include "pellio/core/foundation/url_text.h"

#include "pellio/core/foundation/errors.h"

#include <string_view>

namespace pellio {

const QRegularExpression VALID_URL_RE(QStringLiteral("^https?://"),
                                      QRegularExpression::CaseInsensitiveOption);

namespace {

bool is_scheme_char(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'+' ||
           c == u'-' || c == u'.';
}

// "http://" or "https://" at the start, the letters in any ASCII case. (Qt's case-insensitive
// comparison folds too much: the long s would pass for an "s" that no URL parser takes.)
bool starts_with_http_scheme(const QString& text)
{
    const auto ascii_lower = [](QChar c) {
        const char16_t u = c.unicode();
        return u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u;
    };
    for (const std::u16string_view prefix :
         {std::u16string_view(u"http://"), std::u16string_view(u"https://")}) {
        if (text.size() < qsizetype(prefix.size())) {
            continue;
        }
        bool same = true;
        for (size_t i = 0; i < prefix.size() && same; ++i) {
            same = ascii_lower(text.at(qsizetype(i))) == prefix[i];
        }
        if (same) {
            return true;
        }
    }
    return false;
}

}  // namespace

UrlParts split_url(const QString& url)
{
    UrlParts parts;
    QString rest = url;

    // scheme ":" only when the scheme starts with a letter and holds scheme characters alone
    const qsizetype colon = rest.indexOf(u':');
    // isLetter accepts letters of other scripts too, so the bound of 128 narrows it to ASCII. A
    // colon at 0 means no scheme. Without slashes, "localhost:80" splits into scheme "localhost"
    // and path "80".
    if (colon > 0 && rest.at(0).isLetter() && rest.at(0).unicode() < 128) {
        bool ok = true;
        for (qsizetype i = 0; i < colon; ++i) {
            if (!is_scheme_char(rest.at(i))) {
                ok = false;
                break;
            }
        }
        if (ok) {
            parts.scheme = rest.left(colon).toLower();
            rest = rest.mid(colon + 1);
        }
    }

    if (rest.startsWith(QLatin1StringView("//"))) {
        qsizetype end = rest.size();
        for (const QChar delim : {u'/', u'?', u'#'}) {
            // The search starts at 2 to step over the leading slashes, and the nearest delimiter
            // wins: "//a.b?x=1/2" has the netloc "a.b", not "a.b?x=1".
            const qsizetype at = rest.indexOf(delim, 2);
            if (at >= 0 && at < end) {
                end = at;
            }
        }
        parts.has_netloc = true;
        parts.netloc = rest.mid(2, end - 2);
        rest = rest.mid(end);
    }

    // The fragment goes first, because a "?" after the "#" belongs to it: "a#b?c" has no query.
    const qsizetype hash = rest.indexOf(u'#');
    if (hash >= 0) {
        parts.has_fragment = true;
        parts.fragment = rest.mid(hash + 1);
        rest = rest.left(hash);
    }
    const qsizetype question = rest.indexOf(u'?');
    if (question >= 0) {
        parts.has_query = true;
        parts.query = rest.mid(question + 1);
        rest = rest.left(question);
    }
    const qsizetype last_slash = rest.lastIndexOf(u'/');
    // Only the last segment is searched, and its first ";" splits it: "/a;x/b;y;z" gives path
    // "/a;x/b" and params "y;z".
    const qsizetype semicolon = rest.indexOf(u';', last_slash < 0 ? 0 : last_slash);
    if (semicolon >= 0) {
        parts.has_params = true;
        parts.params = rest.mid(semicolon + 1);
        rest = rest.left(semicolon);
    }
    parts.path = rest;
    return parts;
}

QString join_url(const UrlParts& parts)
{
    QString out;
    if (!parts.scheme.isEmpty()) {
        out += parts.scheme + u':';
    }
    if (parts.has_netloc) {
        out += QLatin1StringView("//") + parts.netloc;
    }
    out += parts.path;
    if (parts.has_params) {
        out += u';' + parts.params;
    }
    if (parts.has_query) {
        out += u'?' + parts.query;
    }
    if (parts.has_fragment) {
        out += u'#' + parts.fragment;
    }
    return out;
}

QString ensure_url(const std::optional<QString>& url)
{
    QString text = url.value_or(QString()).trimmed();
    if (text.isEmpty()) {
        return QString();
    }
    // Compared by hand: the regular expression never matches text that is not valid UTF-16 (an
    // unpaired surrogate anywhere), which would put a second scheme in front of a complete URL.
    if (starts_with_http_scheme(text)) {
        return text;
    }
    return QStringLiteral("https://") + text;
}

QString normalize_http_url(const std::optional<QString>& raw, const QStringList& allowed_schemes)
{
    const QString text = raw.value_or(QString()).trimmed();
    if (text.isEmpty()) {
        throw InvalidValueError("Empty URL");
    }
    UrlParts parts = split_url(ensure_url(text));
    parts.scheme = parts.scheme.toLower();
    bool allowed = false;
    for (const QString& s : allowed_schemes) {
        if (s.toLower() == parts.scheme) {
            allowed = true;
            break;
        }
    }
    if (!allowed) {
        throw InvalidValueError("Only http(s) URLs are allowed");
    }
    if (parts.netloc.isEmpty()) {
        throw InvalidValueError("Invalid URL");
    }
    return join_url(parts);
}

}  // namespace pellio
