#include "pellio/core/foundation/text_fold.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace pellio {

namespace {

bool is_ascii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            return false;
        }
    }
    return true;
}

// ASCII folds and lower-cases the same way, and most titles and every plain URL are ASCII: this
// keeps a search over thousands of rows out of ICU.
QString ascii_lower(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z') {
            c = QChar(static_cast<char16_t>(u + 32));
        }
    }
    return out;
}

icu::UnicodeString to_icu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()),
                              static_cast<int32_t>(text.size()));
}

QString from_icu(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// Maps a UTF-16 unit so that comparing mapped units orders by code point.
inline char16_t code_point_rank(char16_t u)
{
    if (u >= 0xE000) {
        return static_cast<char16_t>(u - 0x800);
    }
    if (u >= 0xD800) {
        return static_cast<char16_t>(u + 0x2000);
    }
    return u;
}

}  // namespace

QString fold_case(const QString& text)
{
    if (is_ascii(text)) {
        return ascii_lower(text);
    }
    icu::UnicodeString s = to_icu(text);
    s.foldCase(U_FOLD_CASE_DEFAULT);
    return from_icu(s);
}

QString lower_full(const QString& text)
{
    if (is_ascii(text)) {
        return ascii_lower(text);
    }
    icu::UnicodeString s = to_icu(text);
    s.toLower(icu::Locale::getRoot());
    return from_icu(s);
}

int compare_code_points(QStringView a, QStringView b)
{
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x != y) {
            return static_cast<int>(code_point_rank(x)) - static_cast<int>(code_point_rank(y));
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

}  // namespace pellio
