// A page's title read off real servers on 127.0.0.1, over HTTP and HTTPS, in several character
// sets; and the title scan itself on the pages that could make it slow or wrong.
#include "pellio/core/net/html_charset.h"
#include "pellio/core/net/html_title.h"
#include "pellio/core/net/http.h"
#include "support/scoped_trust.h"
#include "support/test_server.h"

#include <gtest/gtest.h>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStringEncoder>
#include <memory>
#include <optional>

using pellio::fetch_page_title;
using pellio::HttpError;
using pellio::PageTitleLimits;
using pellio::testing::TestServer;

using pellio::testing::ScopedTrust;

namespace {

// Gives the bytes of `text` in a legacy character set, for a page body whose markup stays plain
// ASCII around them. Which sets Qt can encode depends on how it was built, so a missing one is
// reported here by name instead of showing up later as a wrong title.
QByteArray encoded(const char* charset, const QString& text)
{
    QStringEncoder encoder(charset);
    EXPECT_TRUE(encoder.isValid()) << charset;
    return encoder.encode(text);
}

// The code units are copied as they lie in memory, so the result matches its FF FE mark only on a
// little-endian machine. `size()` counts 16-bit units, hence the factor of two for bytes.
QByteArray utf16le_with_bom(const QString& text)
{
    QByteArray out("\xFF\xFE", 2);
    out.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return out;
}

// `name` is both the route and the trace label, so it must be unique and fit in a URL path. An
// empty `title` means that the fetch succeeds but finds none.
struct Page {
    const char* name;
    std::string content_type;
    QByteArray body;
    std::optional<QString> title;
};

std::vector<Page> pages()
{
    // The closing tag lies far beyond the part that is read, so the title has to come from an
    // element that never ends.
    const QByteArray big_title =
        QByteArray("<html><head><title>") + QByteArray(1024 * 1024, 'a') + "</title>";
    // Each 7-byte "word\n\t " shrinks to the 5 characters "word ". Sixty of them fill the 300
    // kept, and the last is a space that is trimmed, which leaves 299.
    QByteArray big_words = "<title>";
    while (big_words.size() < 1024 * 1024) {
        big_words += "word\n\t ";
    }
    // In "entities", 150 is read as the windows-1252 dash, while a lone surrogate and 1114112
    // (0x110000, one past the last code point) become U+FFFD; an unknown name stays as written.
    // The split literals matter: a \x escape takes in the hex digits that follow it, so "\x02b"
    // would be the single byte 0x2B.
    return {
        {"utf8", "text/html; charset=utf-8",
         QStringLiteral("<html><head><title>Café ☕ 中文 🙂</title></head></html>").toUtf8(),
         QStringLiteral("Café ☕ 中文 🙂")},
        {"cp1251_in_header", "text/html; charset=windows-1251",
         "<title>" + encoded("windows-1251", QStringLiteral("Привет, мир")) + "</title>",
         QStringLiteral("Привет, мир")},
        {"shift_jis_in_meta", "text/html",
         "<head><meta charset=\"Shift_JIS\"><title>" +
             encoded("Shift_JIS", QStringLiteral("日本語のページ")) + "</title>",
         QStringLiteral("日本語のページ")},
        {"gb2312_in_http_equiv", "text/html",
         "<META HTTP-EQUIV='Content-Type' CONTENT='text/html; charset=gb2312'><TITLE>" +
             encoded("GBK", QStringLiteral("中文标题")) + "</TITLE>",
         QStringLiteral("中文标题")},
        // Browsers read ISO-8859-1 as windows-1252: 0x93 and 0x94 are quotation marks.
        {"latin1_label", "text/html; charset=ISO-8859-1",
         QByteArray("<title>\x93"
                    "caf\xe9\x94</title>"),
         QStringLiteral("“café”")},
        // The byte-order mark outranks what the server says.
        {"utf8_bom", "text/html; charset=windows-1252",
         "\xEF\xBB\xBF" + QStringLiteral("<title>Ünïcödé</title>").toUtf8(), QStringLiteral("Ünïcödé")},
        {"utf16_bom", "text/html", utf16le_with_bom(QStringLiteral("<title>Ελληνικά</title>")),
         QStringLiteral("Ελληνικά")},
        {"undeclared_not_utf8", "text/html", QByteArray("<title>Na\xefve caf\xe9</title>"),
         QStringLiteral("Naïve café")},
        {"entities", "text/html",
         "<title>Tom &amp; Jerry &lt;3 &quot;&eacute;t&eacute;&quot; &#233;&#x4E2D; &copy; &nbsp;x &#150; "
         "&bogus; &#xD800; &#1114112;</title>",
         QStringLiteral("Tom & Jerry <3 \"été\" é中 © x – &bogus; \uFFFD \uFFFD")},
        {"split_across_lines", "text/html", "<title>\n    Hello,\r\n\t  wide\n\n   world   \n</title>",
         QStringLiteral("Hello, wide world")},
        {"after_comment_and_script", "text/html",
         "<!-- <title>old</title> --><script>var t = '<title>no</title>';</script>"
         "<TITLE lang=en>The real one</TITLE><title>second</title>",
         QStringLiteral("The real one")},
        {"no_title", "text/html", "<html><head></head><body><h1>Heading</h1></body></html>", std::nullopt},
        {"only_white_space", "text/html", "<title> \n\t &#32; </title>", std::nullopt},
        // Only the first 256 KiB are read, and a title keeps at most 300 characters.
        {"one_mib_title", "text/html", big_title, QString(300, u'a')},
        {"one_mib_of_words", "text/html", big_words, QStringLiteral("word ").repeated(60).trimmed()},
        {"invalid_utf8", "text/html; charset=utf-8", QByteArray("<title>Ok\xff\xfe fine\xc3</title>"),
         QStringLiteral("Ok fine")},
        {"controls_dropped", "text/html",
         QByteArray("<title>a\x01\x02"
                    "b\x7f"
                    "c</title>"),
         QStringLiteral("abc")},
        {"xhtml", "application/xhtml+xml", "<html xmlns=\"http://www.w3.org/1999/xhtml\"><title>x</title>",
         QStringLiteral("x")},
    };
}

class PageTitleFetchTest : public ::testing::TestWithParam<TestServer::Tls> {};

// Runs the whole table once per scheme. Redirects are covered too: the title must be that of the
// page finally reached.
TEST_P(PageTitleFetchTest, ReadsTheTitleOfEveryPage)
{
    TestServer srv(GetParam());
    const std::vector<Page> table = pages();
    for (const Page& page : table) {
        srv.serve("/" + std::string(page.name), 200, page.content_type, page.body);
    }
    srv.redirect("/moved", "/utf8", 301);
    // Declared outside the `if` so that the trust lasts through the fetches below; inside the
    // block it would end before the first one.
    std::unique_ptr<ScopedTrust> trust;
    if (GetParam() == TestServer::Tls::SelfSigned) {
        trust = std::make_unique<ScopedTrust>(srv.certificate_pem());
    }
    for (const Page& page : table) {
        SCOPED_TRACE(page.name);
        std::optional<QString> title;
        // A fetch that threw would leave `title` empty, which is just what "no_title" expects, so
        // an exception has to count as a failure of its own.
        ASSERT_NO_THROW(title = fetch_page_title(srv.url(QStringLiteral("/") + QLatin1String(page.name))));
        EXPECT_EQ(title, page.title);
    }
    EXPECT_EQ(fetch_page_title(srv.url(QStringLiteral("/moved"))), QStringLiteral("Café ☕ 中文 🙂"));
}

INSTANTIATE_TEST_SUITE_P(Schemes, PageTitleFetchTest,
                         ::testing::Values(TestServer::Tls::None, TestServer::Tls::SelfSigned),
                         [](const auto& info) {
                             // Names the two runs in the test output, in place of the indexes 0
                             // and 1. GoogleTest wants these suffixes unique and made of letters,
                             // digits and underscores.
                             return info.param == TestServer::Tls::None ? "http" : "https";
                         });

// A failed fetch throws, unlike a good page without a title, which returns an empty optional. The
// picture and the 404 both carry a title element, so ignoring the type or the status would return
// text and fail the test.
TEST(PageTitleFailures, EndWithAnErrorAndNoTitle)
{
    TestServer srv;
    srv.server().Get("/never", [&](const httplib::Request&, httplib::Response& res) {
        srv.hold(std::chrono::seconds(30));
        res.set_content("<title>late</title>", "text/html");
    });
    srv.serve("/picture", 200, "image/png", std::string("<title>not a page</title>"));
    srv.serve("/gone", 404, "text/html", std::string("<title>Not Found</title>"));
    TestServer untrusted(TestServer::Tls::SelfSigned);
    untrusted.serve("/", 200, "text/html", std::string("<title>unchecked</title>"));

    PageTitleLimits limits;
    // Far below the 30 s that "/never" holds its answer, so the deadline is what ends that fetch.
    limits.deadline_ms = 1000;
    const struct {
        const char* name;
        QString url;
    } cases[] = {
        {"never answers", srv.url(QStringLiteral("/never"))},
        {"not an HTML page", srv.url(QStringLiteral("/picture"))},
        {"error status", srv.url(QStringLiteral("/gone"))},
        {"certificate nobody signed", untrusted.url(QStringLiteral("/"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(fetch_page_title(c.url, limits), HttpError);
    }
    // The handshake fails before a request is sent, so the server's handler never sees one.
    EXPECT_EQ(untrusted.request_count(), 0);
    EXPECT_ANY_THROW(fetch_page_title(QStringLiteral("file:///etc/passwd"), limits));
}

// Results are lower-case names. Unknown labels are passed over in header and meta alike, a meta
// tag claiming UTF-16 gives utf-8, and one behind 5000 spaces comes too late to count. Without a
// declaration the bytes decide: E4 B8 at the very end may be a character cut short, but E9
// followed by a space cannot be UTF-8, so that page is windows-1252.
TEST(PageCharset, DeclarationsAreReadAsBrowsersReadThem)
{
    const struct {
        QByteArray body;
        QByteArray content_type;
        QByteArray charset;
    } cases[] = {
        {"<title>x</title>", "text/html; charset=\"KOI8-R\"", "koi8-r"},
        {"<meta charset=\"no-such-set\"><title>x</title>", "text/html; charset=bogus", "utf-8"},
        {"<meta charset=utf-16le>", "text/html", "utf-8"},
        {"<meta content=\"text/html;charset= 'windows-1256'\" http-equiv=content-type>", "", "windows-1256"},
        {QByteArray(5000, ' ') + "<meta charset=koi8-r>", "", "utf-8"},
        {"caf\xc3\xa9", "", "utf-8"},
        // A character cut by the byte cap is still valid UTF-8.
        {"caf\xe4\xb8", "", "utf-8"},
        {"caf\xe9 ok", "", "windows-1252"},
    };
    for (const auto& c : cases) {
        // Shortened because one body is 5000 spaces long.
        SCOPED_TRACE(c.body.left(60).toStdString());
        EXPECT_EQ(pellio::page_charset(c.body, c.content_type), c.charset);
    }
}

// A page in UTF-16 may hold half of a surrogate pair; it is no character and leaves the title,
// while whole pairs stay.
TEST(TitleScan, HalvesOfSurrogatePairsAreDropped)
{
    const char16_t text[] = {u'<', u't',   u'i',   u't',   u'l', u'e', u'>', u'a', 0xD800, u'b', u' ', 0xDC00,
                             u'c', 0xD83D, 0xDE42, 0xDE42, u'<', u'/', u't', u'i', u't',   u'l', u'e', u'>'};
    QByteArray body("\xff\xfe", 2);
    // Low byte first, to agree with the FF FE mark whatever the machine's own byte order.
    for (const char16_t unit : text) {
        body += static_cast<char>(unit & 0xff);
        body += static_cast<char>(unit >> 8);
    }
    EXPECT_EQ(pellio::html_page_title(body, "text/html; charset=utf-16le"), QStringLiteral("ab c🙂"));
}

// Calls the scan and the clean-up directly on decoded text, so the cap on bytes fetched does not
// shorten these inputs.
TEST(TitleScan, HostilePagesGiveATitleOrNone)
{
    const QString big(512 * 1024, u'x');
    // An unclosed comment or script swallows the title after it, whereas an unclosed title still
    // counts, and `<title/>` opens one. The last two cases test the cut at 300: 299 letters plus a
    // two-unit emoji make 301, and 299 plus "e" fit but would part the letter from its accent, so
    // both stop at 299.
    const struct {
        const char* name;
        QString page;
        std::optional<QString> title;
    } cases[] = {
        {"unclosed comment", QStringLiteral("<!--") + big + QStringLiteral("<title>t</title>"), std::nullopt},
        {"unclosed script", QStringLiteral("<script>") + big + QStringLiteral("<title>t</title>"),
         std::nullopt},
        {"unclosed title tag", QStringLiteral("<title") + big, std::nullopt},
        {"title never closed", QStringLiteral("<title>") + big, QString(300, u'x')},
        {"many almost-titles",
         QStringLiteral("<titl<titlex<tit").repeated(40000) + QStringLiteral("<title/>ok"),
         QStringLiteral("ok")},
        {"entities without end", QStringLiteral("<title>") + QStringLiteral("&amp").repeated(100000),
         QString(300, u'&')},
        {"cut inside a pair", QStringLiteral("<title>") + QString(299, u'a') + QStringLiteral("🙂🙂"),
         QString(299, u'a')},
        {"cut inside an accent", QStringLiteral("<title>") + QString(299, u'a') + QStringLiteral("e\u0301"),
         QString(299, u'a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto raw = pellio::find_title_element(c.page);
        // No element found must stay distinct from one that cleans to an empty string, so
        // `clean_title` runs only when there is something to clean.
        const std::optional<QString> title =
            raw ? std::optional<QString>(pellio::clean_title(*raw)) : std::nullopt;
        EXPECT_EQ(title, c.title);
    }
}

}  // namespace
