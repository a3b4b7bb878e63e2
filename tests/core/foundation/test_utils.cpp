/*
 * Checks the functions that complete, check and split URL text, and those that write a time as UTC
 * text. ensure_url only adds a missing prefix and refuses nothing, while normalize_http_url also
 * lowers the scheme and throws InvalidValueError for text it cannot accept. split_url cuts a URL
 * into its components. The tests share no state; the time test changes the TZ variable of the
 * process and puts it back.
 */
#include "pellio/core/foundation/errors.h"
#include "pellio/core/foundation/timestamp.h"
#include "pellio/core/foundation/url_text.h"

#include <gtest/gtest.h>
#include <QTimeZone>

using namespace pellio;

namespace {

struct EnsureCase {
    std::optional<QString> in;
    QString out;
};

TEST(EnsureUrl, CompletesAsTyped)
{
    const EnsureCase cases[] = {
        {std::nullopt, ""},
        {QString(""), ""},
        {QString("   "), ""},
        {QString("  example.com/a  "), "https://example.com/a"},
        {QString("HTTP://Example.com"), "HTTP://Example.com"},
        {QString("hTtPs://x.org/P?Q"), "hTtPs://x.org/P?Q"},
        {QString("ftp://x"), "https://ftp://x"},
        {QString("http:/x"), "https://http:/x"},
        // Text that is not valid UTF-16 still has its prefix recognised.
        {QStringView(u"http://x/\xD800").toString(), QStringView(u"http://x/\xD800").toString()},
        {QStringView(u"HTTPS://x/\xDC00y").toString(), QStringView(u"HTTPS://x/\xDC00y").toString()},
        {QStringView(u"x\xD800").toString(), QStringView(u"https://x\xD800").toString()},
        // Only ASCII letters spell the scheme; the long s is no "s".
        {QStringView(u"http\u017F://x").toString(), QStringView(u"https://http\u017F://x").toString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.value_or("<none>").toStdString());
        EXPECT_EQ(ensure_url(c.in), c.out);
    }
}

struct NormalizeCase {
    QString in;
    QString out;    // expected result, or empty when an error is expected
    QString error;  // expected message
};

TEST(NormalizeHttpUrl, AcceptsAndRefuses)
{
    const NormalizeCase cases[] = {
        {"", "", "Empty URL"},
        {" \t ", "", "Empty URL"},
        {"HTTPS://Example.com/a?b=1#c", "https://Example.com/a?b=1#c", ""},
        {"example.com", "https://example.com", ""},
        {"https://", "", "Invalid URL"},
        {"https:///path", "", "Invalid URL"},
        {"ftp://host/file", "https://ftp://host/file", ""},
        // Never re-encoded, never decoded; params and an empty query survive.
        {"http://h/a%20b;p?q=%41&r#f%2F", "http://h/a%20b;p?q=%41&r#f%2F", ""},
        {"http://h/x?", "http://h/x?", ""},
        {"http://User@Host:8080", "http://User@Host:8080", ""},
        {"http://[::1]:80/p", "http://[::1]:80/p", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        // An empty error column means the call must return the out column; otherwise it must throw
        // with that message.
        if (c.error.isEmpty()) {
            EXPECT_EQ(normalize_http_url(c.in), c.out);
        } else {
            try {
                normalize_http_url(c.in);
                // Reached only when nothing was thrown; without it such a row would pass
                // unnoticed.
                ADD_FAILURE() << "no error";
            } catch (const InvalidValueError& e) {
                EXPECT_EQ(QString::fromUtf8(e.what()), c.error);
            }
        }
    }
    EXPECT_THROW(normalize_http_url(std::nullopt), InvalidValueError);
}

TEST(NormalizeHttpUrl, NarrowedSchemes)
{
    try {
        // The list replaces the default schemes and matches in any case: "HTTPS" refuses http and
        // still admits https, which comes back in lower case.
        normalize_http_url(QString("http://x"), {QStringLiteral("HTTPS")});
        ADD_FAILURE() << "no error";
    } catch (const InvalidValueError& e) {
        EXPECT_STREQ(e.what(), "Only http(s) URLs are allowed");
    }
    EXPECT_EQ(normalize_http_url(QString("HTTPS://x"), {QStringLiteral("HTTPS")}), "https://x");
}

TEST(SplitUrl, Components)
{
    const UrlParts p = split_url(QStringLiteral("HTTPS://Ex.com:8443/a/b;v=1?q=2#frag"));
    EXPECT_EQ(p.scheme, "https");
    EXPECT_EQ(p.netloc, "Ex.com:8443");
    EXPECT_EQ(p.path, "/a/b");
    EXPECT_EQ(p.params, "v=1");
    EXPECT_EQ(p.query, "q=2");
    EXPECT_EQ(p.fragment, "frag");
    // A "?" or "#" inside the fragment belongs to it.
    const UrlParts q = split_url(QStringLiteral("https://h/p#a?b#c"));
    EXPECT_EQ(q.path, "/p");
    // The first "#" ends the part where a query can start, so the "?" after it makes no query.
    EXPECT_FALSE(q.has_query);
    EXPECT_EQ(q.fragment, "a?b#c");
}

TEST(NowIso, FormatsUtcAndCutsFractions)
{
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", "Asia/Tokyo");
    // The 999 milliseconds are there to show that fractions are cut, not rounded up to 07:08:10.
    const QDateTime instant(QDate(2024, 3, 5), QTime(7, 8, 9, 999), Qt::UTC);
    EXPECT_EQ(format_iso(instant), "2024-03-05 07:08:09");
    // The same instant is 16:08:09 in Tokyo, nine hours ahead, so equal text proves the conversion
    // to UTC.
    EXPECT_EQ(format_iso(instant.toTimeZone(QTimeZone("Asia/Tokyo"))), "2024-03-05 07:08:09");
    // A null value means TZ was not set before, so it is removed again instead of being left as
    // empty text.
    if (saved.isNull()) {
        qunsetenv("TZ");
    } else {
        qputenv("TZ", saved);
    }
    const QString now = now_iso();
    // Ten characters of date, a space and eight of time make 19.
    EXPECT_EQ(now.size(), 19);
    EXPECT_TRUE(QDateTime::fromString(now, "yyyy-MM-dd HH:mm:ss").isValid()) << now.toStdString();
}

}  // namespace
