#include "pellio/core/net/html_title.h"

#include "pellio/core/foundation/url_text.h"
#include "pellio/core/net/html_charset.h"
#include "pellio/core/net/http.h"

#include <gumbo.h>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <functional>
#include <memory>

namespace pellio {

namespace {

bool is_ascii_space(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Whether `rest` opens a tag named `name` (ASCII, any case): "<name" then its end, "/", ">" or space.
bool opens_tag(QStringView rest, QStringView name)
{
    if (rest.size() < name.size() + 1 ||
        rest.sliced(1, name.size()).compare(name, Qt::CaseInsensitive) != 0) {
        return false;
    }
    if (rest.size() == name.size() + 1) {
        return true;
    }
    const QChar next = rest.at(name.size() + 1);
    return next == u'>' || next == u'/' || is_ascii_space(next);
}

// The decoded text of `raw` as the content of a title element: the HTML parser reads character
// references exactly as a browser does (the legacy forms without ";" included).
QString decode_character_references(QStringView raw)
{
    if (!raw.contains(u'&')) {
        return raw.toString();
    }
    const QByteArray html = QByteArrayLiteral("<title>") + raw.toUtf8() + QByteArrayLiteral("</title>");
    const auto destroy = [](GumboOutput* output) { gumbo_destroy_output(&kGumboDefaultOptions, output); };
    const std::unique_ptr<GumboOutput, decltype(destroy)> output(
        gumbo_parse_with_options(&kGumboDefaultOptions, html.constData(), size_t(html.size())), destroy);
    QString text;
    // html > head > title > text: the parser puts a lone title in the head.
    const std::function<void(const GumboNode*)> collect = [&](const GumboNode* node) {
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE) {
            text += QString::fromUtf8(node->v.text.text);
            return;
        }
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT) {
            return;
        }
        const GumboVector& children = node->v.element.children;
        for (unsigned int i = 0; i < children.length; ++i) {
            collect(static_cast<const GumboNode*>(children.data[i]));
        }
    };
    collect(output->root);
    return text;
}

// `text` cut to at most `max_chars` at a grapheme boundary, so no letter loses its accent and no
// surrogate pair is split.
QString cut_at_character(QString text, qsizetype max_chars)
{
    if (text.size() <= max_chars) {
        return text;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(max_chars);
    if (!finder.isAtBoundary()) {
        finder.toPreviousBoundary();
    }
    text.truncate(std::max<qsizetype>(0, finder.position()));
    return text;
}

}  // namespace

std::optional<QStringView> find_title_element(QStringView page)
{
    // Every search starts where the last one ended, so the page is read a bounded number of times.
    for (qsizetype at = 0; (at = page.indexOf(u'<', at)) >= 0;) {
        const QStringView rest = page.sliced(at);
        if (rest.startsWith(u"<!--")) {
            const qsizetype end = page.indexOf(u"-->", at + 4);
            if (end < 0) {
                return std::nullopt;
            }
            at = end + 3;
            continue;
        }
        if (opens_tag(rest, u"title")) {
            const qsizetype open_end = page.indexOf(u'>', at);
            if (open_end < 0) {
                return std::nullopt;
            }
            const qsizetype close = page.indexOf(u"</title", open_end + 1, Qt::CaseInsensitive);
            const qsizetype end = close < 0 ? page.size() : close;
            return page.sliced(open_end + 1, end - open_end - 1);
        }
        // Their text may well hold "<title>" in a string; it is not the page's title.
        bool skipped = false;
        for (const QStringView raw_text : {QStringView(u"script"), QStringView(u"style")}) {
            if (opens_tag(rest, raw_text)) {
                const qsizetype close =
                    page.indexOf(QString(u"</" + raw_text.toString()), at + 1, Qt::CaseInsensitive);
                if (close < 0) {
                    return std::nullopt;
                }
                at = close + 2;
                skipped = true;
                break;
            }
        }
        if (!skipped) {
            ++at;
        }
    }
    return std::nullopt;
}

QString clean_title(QStringView raw, qsizetype max_chars)
{
    QString kept;
    kept.reserve(std::min(raw.size(), TITLE_SCAN_CHARS));
    // Bytes that were no character in the page's set arrive as U+FFFD; they are no part of the title.
    for (const QChar c : raw.first(std::min(raw.size(), TITLE_SCAN_CHARS))) {
        if (c != QChar::ReplacementCharacter && c != QChar::Null) {
            kept += c;
        }
    }
    const QString decoded = decode_character_references(kept);
    QString out;
    out.reserve(std::min(decoded.size(), max_chars + 1));
    bool space = false;
    for (qsizetype i = 0; i < decoded.size(); ++i) {
        const QChar c = decoded.at(i);
        if (c.isSpace()) {
            space = !out.isEmpty();
            continue;
        }
        // Half of a surrogate pair (a page in UTF-16 may hold one) is no character at all.
        const bool pair = c.isHighSurrogate() && i + 1 < decoded.size() && decoded.at(i + 1).isLowSurrogate();
        if (c.category() == QChar::Other_Control || (c.isSurrogate() && !pair)) {
            continue;
        }
        if (space) {
            out += u' ';
            space = false;
        }
        out += c;
        if (pair) {
            out += decoded.at(++i);
        }
        // A few more than the cap, so that the cut can find the end of the last character.
        if (out.size() > max_chars + 8) {
            break;
        }
    }
    return cut_at_character(out, max_chars).trimmed();
}

std::optional<QString> html_page_title(const QByteArray& body, const QByteArray& content_type)
{
    const QString text = decode_html_page(body, content_type);
    const std::optional<QStringView> raw = find_title_element(text);
    if (!raw) {
        return std::nullopt;
    }
    QString title = clean_title(*raw);
    if (title.isEmpty()) {
        return std::nullopt;
    }
    return title;
}

std::optional<QString> fetch_page_title(const QString& url, const PageTitleLimits& limits)
{
    HttpOptions options;
    options.headers = {{"User-Agent", "Mozilla/5.0"},
                       {"Accept", "text/html,application/xhtml+xml;q=0.9,*/*;q=0.1"}};
    options.timeout_ms = limits.deadline_ms;
    options.deadline_ms = limits.deadline_ms;
    options.max_body_bytes = limits.max_bytes;
    options.truncate_at_cap = true;
    // A picture or an archive has no title: its body is not read at all.
    options.on_response = [](const HttpResponse& head) {
        const QByteArray type = head.header("Content-Type").split(';').front().trimmed().toLower();
        if (!type.isEmpty() && type != "text/html" && type != "application/xhtml+xml") {
            throw HttpError("Not an HTML page");
        }
    };
    const HttpResponse page = http_get(normalize_http_url(url), options);
    return html_page_title(page.body, page.header("Content-Type"));
}

}  // namespace pellio
