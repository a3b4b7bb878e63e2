#include "pellio/core/net/icon_candidates.h"

#include "pellio/core/foundation/url_text.h"

#include <QMimeDatabase>
#include <QRegularExpression>
#include <QStringDecoder>

namespace pellio {

namespace {

const QRegularExpression& tag_re()
{
    static const QRegularExpression re(
        QStringLiteral("<link[^>]+rel=[\"']?(?:shortcut icon|icon|apple-touch-icon)[\"']?[^>]*>"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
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
    qsizetype cut = rest.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut < 0) {
        cut = rest.size();
    }
    QString path = rest.left(cut);
    if (!path.startsWith(QLatin1Char('/'))) {
        path.prepend(QLatin1Char('/'));
    }
    return base + remove_dot_segments(path) + rest.mid(cut);
}

void add_declared_icons(QStringList& candidates, const QString& page_text, const QString& base)
{
    auto tags = tag_re().globalMatch(page_text);
    while (tags.hasNext()) {
        const QRegularExpressionMatch href = href_re().match(tags.next().captured(0));
        if (!href.hasMatch()) {
            continue;
        }
        const QString url = resolve_icon_href(href.captured(1), base);
        if (!candidates.contains(url)) {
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
