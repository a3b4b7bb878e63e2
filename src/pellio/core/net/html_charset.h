#pragma once

// Which character set a web page's bytes are in, and its text read in it.

#include <QByteArray>
#include <QString>

namespace pellio {

// A character set label as a browser reads it, as a name QStringDecoder knows: lower case, the
// labels that browsers read as another set mapped to that set ("iso-8859-1" and "us-ascii" are
// windows-1252, "gb2312" is GBK); empty when no decoder knows it.
QByteArray html_charset_name(const QByteArray& label);

// The charset parameter of a Content-Type value, or an empty array.
QByteArray content_type_charset(const QByteArray& content_type);

// The charset that a <meta charset> or <meta http-equiv content="...; charset=..."> declares in
// the first HTML_META_SCAN_BYTES of `body`, as written; empty when none does.
QByteArray meta_charset(const QByteArray& body);
inline constexpr qsizetype HTML_META_SCAN_BYTES = 4096;

// The character set of a page, as html_charset_name gives it: a byte-order mark first (as
// browsers read it, it outranks what the server says), then the Content-Type's charset, then a
// <meta> declaration, then UTF-8 when the bytes are valid UTF-8, else windows-1252. A declared
// set that no decoder knows is passed over.
QByteArray page_charset(const QByteArray& body, const QByteArray& content_type);

// The page's text in page_charset; a byte-order mark is not part of it. `body` may end inside a
// character, as a read cut at a byte cap does: that piece is dropped.
QString decode_html_page(const QByteArray& body, const QByteArray& content_type);

}  // namespace pellio
