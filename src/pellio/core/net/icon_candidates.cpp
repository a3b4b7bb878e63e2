#include "pellio/core/net/icon_candidates.h"

#include "pellio/core/foundation/url_text.h"

#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <string_view>

namespace pellio {

namespace {

// The link tags are found by hand, not by the pattern they follow, because a regular expression
// engine backtracks over every unclosed "<link" to the end of the page: quadratic in the page.

// A character equal to a lower-case ASCII character without regard to case, as a caseless regular
// expression compares: the Kelvin sign counts as a "k" and the long s as an "s".
bool same_caseless(QChar c, char16_t lower)
{
    char16_t u = c.unicode();
    if (u >= u'A' && u <= u'Z') {
        u = char16_t(u + (u'a' - u'A'));
    }
    return u == lower || (lower == u'k' && u == 0x212A) || (lower == u's' && u == 0x017F);
}

// `word` (lower case) at `at`, ending at or before `end`.
bool word_at(const QString& text, qsizetype at, qsizetype end, std::u16string_view word)
{
    if (end - at < qsizetype(word.size())) {
        return false;
    }
    for (size_t i = 0; i < word.size(); ++i) {
        if (!same_caseless(text.at(at + qsizetype(i)), word[i])) {
            return false;
        }
    }
    return true;
}

// Whether text[from, end) holds "rel=", an optional quote and one of the icon rel values.
bool has_icon_rel(const QString& text, qsizetype from, qsizetype end)
{
    for (qsizetype p = from; p + 4 <= end; ++p) {
        if (!word_at(text, p, end, u"rel=")) {
            continue;
        }
        qsizetype value = p + 4;
        if (value < end && (text.at(value) == u'"' || text.at(value) == u'\'')) {
            ++value;  // no value starts with a quote, so the quote is the optional one
        }
        for (const std::u16string_view rel :
             {std::u16string_view(u"shortcut icon"), std::u16string_view(u"icon"),
              std::u16string_view(u"apple-touch-icon")}) {
            if (word_at(text, value, end, rel)) {
                return true;
            }
        }
    }
    return false;
}

const QRegularExpression& href_re()
{
    static const QRegularExpression re(QStringLiteral("href=[\"']([^\"']+)[\"']"));
    return re;
}

// RFC 3986 dot-segment removal on a path that starts with "/".
QString remove_dot_segments(const QString& path)
{
    const QStringList input = path.split(QLatin1Char('/'));
    QStringList output;
    for (qsizetype i = 1; i < input.size(); ++i) {
        const QString& seg = input[i];
        const bool last = i == input.size() - 1;
        if (seg == QLatin1String(".")) {
            if (last) {
                output.append(QString());
            }
        } else if (seg == QLatin1String("..")) {
            if (!output.isEmpty()) {
                output.removeLast();
            }
            if (last) {
                output.append(QString());
            }
        } else {
            output.append(seg);
        }
    }
    return QLatin1Char('/') + output.join(QLatin1Char('/'));
}

// The extension becomes part of a file name on the user's disk: characters that a file system
// reads as a path, a stream or a device (\ : * ? " < > |) must not come from a web address.
bool is_safe_extension(const QString& ext)
{
    static const QRegularExpression safe(QStringLiteral("^\\.[A-Za-z0-9_+-]+$"));
    return safe.match(ext).hasMatch();
}

}  // namespace

QString file_name_extension(const QString& name)
{
    qsizetype start = 0;
    while (start < name.size() && name[start] == QLatin1Char('.')) {
        ++start;
    }
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= start && dot > 0 ? name.mid(dot) : QString();
}

QString site_base(const QString& normalized_url)
{
    const UrlParts parts = split_url(normalized_url);
    return parts.scheme + QStringLiteral("://") + parts.netloc;
}

QStringList fixed_icon_candidates(const QString& base)
{
    return {base + QStringLiteral("/favicon.ico"), base + QStringLiteral("/favicon.png"),
            base + QStringLiteral("/apple-touch-icon.png"),
            base + QStringLiteral("/apple-touch-icon-precomposed.png")};
}

QString resolve_icon_href(const QString& href, const QString& base)
{
    static const QRegularExpression scheme_re(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(.*)$"),
                                              QRegularExpression::DotMatchesEverythingOption);
    const QString base_scheme = base.left(base.indexOf(QStringLiteral("://")));
    QString rest = href;
    const QRegularExpressionMatch m = scheme_re.match(href);
    if (m.hasMatch()) {
        // Another scheme (data:, a different http(s)) or a full URL: used as it is.
        if (m.captured(1).toLower() != base_scheme || m.captured(2).startsWith(QStringLiteral("//"))) {
            return href;
        }
        rest = m.captured(2);  // "https:x" on an https site is relative
    }
    if (rest.startsWith(QStringLiteral("//"))) {
        return base_scheme + QLatin1Char(':') + rest;
    }
    if (rest.isEmpty()) {
        return base;
    }
    if (rest.startsWith(QLatin1Char('?')) || rest.startsWith(QLatin1Char('#'))) {
        return base + rest;
    }
    static const QRegularExpression query_or_fragment(QStringLiteral("[?#]"));
    qsizetype cut = rest.indexOf(query_or_fragment);
    if (cut < 0) {
        cut = rest.size();
    }
    QString path = rest.left(cut);
    if (!path.startsWith(QLatin1Char('/'))) {
        path.prepend(QLatin1Char('/'));
    }
    return base + remove_dot_segments(path) + rest.mid(cut);
}

QList<std::pair<qsizetype, qsizetype>> find_icon_link_tags(const QString& text,
                                                           const QDeadlineTimer& deadline)
{
    // A tag runs from "<link" to the first ">" after it. When one holds no icon rel, no "<link"
    // inside it can either (it would end at the same ">" and see less), so the search goes on
    // after its ">": every character is looked at a bounded number of times.
    QList<std::pair<qsizetype, qsizetype>> tags;
    const qsizetype n = text.size();
    qsizetype from = 0;
    for (int round = 1; from < n; ++round) {
        const qsizetype start = text.indexOf(u'<', from);
        if (start < 0) {
            break;
        }
        if (!word_at(text, start, n, u"<link")) {
            from = start + 1;
            continue;
        }
        const qsizetype close = text.indexOf(u'>', start + 5);
        if (close < 0) {
            break;  // nothing after here is closed, so nothing after here matches
        }
        // At least one character between "<link" and "rel=".
        if (has_icon_rel(text, start + 6, close)) {
            tags.append({start, close + 1 - start});
        }
        from = close + 1;
        if (round % 256 == 0 && deadline.hasExpired()) {
            break;
        }
    }
    return tags;
}

void add_declared_icons(QStringList& candidates, const QString& page_text, const QString& base,
                        const QDeadlineTimer& deadline)
{
    QSet<QString> known(candidates.cbegin(), candidates.cend());
    for (const auto& [start, length] : find_icon_link_tags(page_text, deadline)) {
        const QRegularExpressionMatch href = href_re().match(page_text.mid(start, length));
        if (!href.hasMatch()) {
            continue;
        }
        const QString url = resolve_icon_href(href.captured(1), base);
        if (!known.contains(url)) {
            known.insert(url);
            candidates.prepend(url);
        }
    }
}

QStringList collect_icon_candidates(const QString& page_text, const QString& base)
{
    QStringList candidates = fixed_icon_candidates(base);
    add_declared_icons(candidates, page_text, base);
    return candidates;
}

QString decode_page_text(const QByteArray& body)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInvalidToNull);
    QString text = decoder.decode(body);
    text.remove(QChar(0));
    return text;
}

QString icon_extension(const QByteArray& content_type, const QString& url)
{
    const QString type = QString::fromLatin1(content_type).section(QLatin1Char(';'), 0, 0).trimmed();
    if (type.startsWith(QStringLiteral("image/"))) {
        const QMimeType mime = QMimeDatabase().mimeTypeForName(type);
        const QString suffix = mime.isValid() ? mime.preferredSuffix() : QString();
        return suffix.isEmpty() ? QStringLiteral(".ico") : QLatin1Char('.') + suffix;
    }
    const QString path = split_url(url).path;
    const QString ext = file_name_extension(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
    return is_safe_extension(ext) ? ext : QStringLiteral(".ico");
}

}  // namespace pellio
