#include "pellio/core/net/html_charset.h"

#include <QByteArrayView>
#include <QStringDecoder>
#include <utility>

namespace pellio {

namespace {

// Labels that browsers read as another character set than their name says; a page that declares
// one was written for what the browser shows.
constexpr std::pair<const char*, const char*> LABEL_ALIASES[] = {
    {"iso-8859-1", "windows-1252"},
    {"iso8859-1", "windows-1252"},
    {"iso_8859-1", "windows-1252"},
    {"latin1", "windows-1252"},
    {"l1", "windows-1252"},
    {"ascii", "windows-1252"},
    {"us-ascii", "windows-1252"},
    {"cp1252", "windows-1252"},
    {"x-cp1252", "windows-1252"},
    {"cp819", "windows-1252"},
    {"ibm819", "windows-1252"},
    {"x-user-defined", "windows-1252"},
    {"iso-8859-9", "windows-1254"},
    {"latin5", "windows-1254"},
    {"iso-8859-11", "windows-874"},
    {"tis-620", "windows-874"},
    {"gb2312", "gbk"},
    {"gb_2312-80", "gbk"},
    {"x-gbk", "gbk"},
    {"chinese", "gbk"},
    {"shift_jis", "windows-31j"},
    {"sjis", "windows-31j"},
    {"x-sjis", "windows-31j"},
    {"ms_kanji", "windows-31j"},
    {"utf8", "utf-8"},
    {"unicode-1-1-utf-8", "utf-8"},
    {"ks_c_5601-1987", "windows-949"},
    {"euc-kr", "windows-949"},
};

bool is_ascii_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

struct Bom {
    qsizetype length = 0;
    QByteArray charset;
};

Bom byte_order_mark(const QByteArray& body)
{
    if (body.startsWith("\xEF\xBB\xBF")) {
        return {3, QByteArrayLiteral("utf-8")};
    }
    if (body.startsWith("\xFF\xFE")) {
        return {2, QByteArrayLiteral("utf-16le")};
    }
    if (body.startsWith("\xFE\xFF")) {
        return {2, QByteArrayLiteral("utf-16be")};
    }
    return {};
}

// The value after `charset`, optional spaces, "=", optional spaces and an optional quote, up to the
// quote, a space, ";" or the end of `text`.
QByteArray charset_value_at(QByteArrayView text, qsizetype after_name)
{
    qsizetype p = after_name;
    while (p < text.size() && is_ascii_space(text[p])) {
        ++p;
    }
    if (p >= text.size() || text[p] != '=') {
        return {};
    }
    ++p;
    while (p < text.size() && is_ascii_space(text[p])) {
        ++p;
    }
    char quote = 0;
    if (p < text.size() && (text[p] == '"' || text[p] == '\'')) {
        quote = text[p++];
    }
    const qsizetype start = p;
    while (p < text.size() && text[p] != quote && text[p] != ';' && !is_ascii_space(text[p]) &&
           (quote != 0 || (text[p] != '"' && text[p] != '\''))) {
        ++p;
    }
    return text.sliced(start, p - start).toByteArray();
}

// The first "charset=" value in `text`, any letter case.
QByteArray first_charset_value(QByteArrayView text)
{
    static const QByteArray name = QByteArrayLiteral("charset");
    for (qsizetype at = 0; (at = text.indexOf(name, at)) >= 0;) {
        QByteArray value = charset_value_at(text, at + name.size());
        if (!value.isEmpty()) {
            return value;
        }
        at += name.size();
    }
    return {};
}

bool valid_utf8(const QByteArray& body)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    // A character cut at the end stays in the decoder's state and is no error.
    [[maybe_unused]] const QString text = decoder.decode(body);
    return !decoder.hasError();
}

}  // namespace

QByteArray html_charset_name(const QByteArray& label)
{
    QByteArray name = label.trimmed().toLower();
    for (const auto& [alias, target] : LABEL_ALIASES) {
        if (name == alias) {
            name = target;
            break;
        }
    }
    if (name.isEmpty() || !QStringDecoder(name.constData()).isValid()) {
        return {};
    }
    return name;
}

QByteArray content_type_charset(const QByteArray& content_type)
{
    const qsizetype semicolon = content_type.indexOf(';');
    if (semicolon < 0) {
        return {};
    }
    return first_charset_value(QByteArrayView(content_type.toLower()).sliced(semicolon));
}

QByteArray meta_charset(const QByteArray& body)
{
    // Lower-cased once, so that every search below is a plain byte search: linear in the window.
    const QByteArray head = body.left(HTML_META_SCAN_BYTES).toLower();
    for (qsizetype at = 0; (at = head.indexOf("<meta", at)) >= 0;) {
        qsizetype end = head.indexOf('>', at);
        if (end < 0) {
            end = head.size();
        }
        QByteArray value = first_charset_value(QByteArrayView(head).sliced(at, end - at));
        if (!value.isEmpty()) {
            return value;
        }
        at = end;
    }
    return {};
}

QByteArray page_charset(const QByteArray& body, const QByteArray& content_type)
{
    if (const Bom bom = byte_order_mark(body); bom.length > 0) {
        return bom.charset;
    }
    if (QByteArray name = html_charset_name(content_type_charset(content_type)); !name.isEmpty()) {
        return name;
    }
    if (QByteArray name = html_charset_name(meta_charset(body)); !name.isEmpty()) {
        // The declaration could be read as ASCII, so the page is not in UTF-16 whatever it says.
        return name.startsWith("utf-16") ? QByteArrayLiteral("utf-8") : name;
    }
    return valid_utf8(body) ? QByteArrayLiteral("utf-8") : QByteArrayLiteral("windows-1252");
}

QString decode_html_page(const QByteArray& body, const QByteArray& content_type)
{
    const QByteArray charset = page_charset(body, content_type);
    const Bom bom = byte_order_mark(body);
    QStringDecoder decoder(charset.constData());
    return decoder.decode(QByteArrayView(body).sliced(bom.length));
}

}  // namespace pellio
