// Site icon discovery: the candidate list as a pure function, then the whole discovery against
// servers on 127.0.0.1.
#include "pellio/core/net/icon_candidates.h"
#include "pellio/ui/images/assets.h"
#include "support/assets_access.h"
#include "support/scoped_trust.h"
#include "support/test_server.h"

#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>

using pellio::AssetManager;
using pellio::testing::TestServer;

namespace {

// The capital in the host matters: the cases below expect it back unchanged in resolved addresses,
// so putting the host in lower case while resolving would break them.
const QString BASE = QStringLiteral("https://Ex.com");

// Puts the addresses a page declares in front of the four fixed ones for BASE, in the order they
// are to be tried. An empty list therefore stands for a page that adds nothing. The fixed part
// comes from the code under test, so its literal values are pinned separately in
// BaseFixedAndDecoding.
QStringList with_fixed(QStringList front)
{
    return front + pellio::fixed_icon_candidates(BASE);
}

}  // namespace

TEST(IconCandidates, CollectedFromLinkTags)
{
    struct Case {
        const char* name;
        const char* page;
        QStringList expected;
    };
    // Expected lists read in trying order, which is the reverse of page order: "/static/i.png"
    // followed by "/t.png" gives "/t.png" first. In the fixed-candidate case "favicon.png"
    // resolves to BASE + "/favicon.png", which the fixed part already holds, so it is not moved
    // forward, and the two "/q.png" tags leave one entry.
    const Case cases[] = {
        {"order: last tag first, all before the fixed ones",
         "<head><link rel=\"icon\" href=\"/static/i.png\">\n<meta x>\n"
         "<link rel='apple-touch-icon' href='/t.png'></head>",
         with_fixed({BASE + "/t.png", BASE + "/static/i.png"})},
        {"capitals in tag and rel; rel unquoted; rel prefixes",
         "<LINK REL=\"SHORTCUT ICON\" href=\"/a.ico\"><link rel=icon href=\"/b.ico\">"
         "<link href=\"/c.png\" rel=\"icon-large\"><link rel=\"apple-touch-icon-precomposed\" "
         "href=\"/d.png\">",
         with_fixed({BASE + "/d.png", BASE + "/c.png", BASE + "/b.ico", BASE + "/a.ico"})},
        {"address in capitals or unquoted is skipped; other rels do not match",
         "<link rel=\"icon\" HREF=\"/caps.ico\"><link rel=\"icon\" href=/bare.ico>"
         "<link rel=\"icon\" href=\"\"><link rel=\"mask-icon\" href=\"/m.svg\">"
         "<link rel=\"alternate icon\" href=\"/alt.png\"><link rel=\"stylesheet\" href=\"/s.css\">",
         with_fixed({})},
        {"relative addresses from the site root, // with the base's scheme",
         "<link rel=\"icon\" href=\"img/x.png\"><link rel=\"icon\" href=\"//cdn.ex.com/y.png\">"
         "<link rel=\"icon\" href=\"./a/../z.png?v=2\"><link rel=\"icon\" href=\"http://other.org/w.png\">",
         with_fixed({"http://other.org/w.png", BASE + "/z.png?v=2", "https://cdn.ex.com/y.png",
                     BASE + "/img/x.png"})},
        {"an address equal to a fixed candidate leaves the order alone; duplicates once",
         "<link rel=\"icon\" href=\"favicon.png\"><link rel=\"icon\" href=\"https://Ex.com/favicon.ico\">"
         "<link rel=\"icon\" href=\"/q.png\"><link rel=\"shortcut icon\" href=\"/q.png\">",
         with_fixed({BASE + "/q.png"})},
        {"a data: address is kept as written (it fails later)",
         R"(<link rel="icon" href="data:image/png;base64,iVBORw0KGgo=">)",
         with_fixed({"data:image/png;base64,iVBORw0KGgo="})},
        {"no tags", "<html><body>hello</body></html>", with_fixed({})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pellio::collect_icon_candidates(QString::fromUtf8(c.page), BASE), c.expected);
    }
}

TEST(IconCandidates, TagScanOnMalformedPages)
{
    // The expected tags are the exact source text in page order; turning them round is left to
    // collect_icon_candidates.
    struct Case {
        const char* name;
        QString page;
        QStringList tags;
    };
    // Fifteen characters repeated 5000 times make 75,000 characters without a single '>'. A scan
    // that ran on to the end of the page from every "<link" in it would do quadratic work here.
    const QString unclosed = QStringLiteral("<link rel=icon ").repeated(5000);
    // A tag runs from "<link" to the next '>', and only then is its rel looked at. So the unclosed
    // run plus one closed tag counts as a single long tag, and "<link rel=ico>n>" ends after
    // "ico", which is too short to match "icon". After a tag that fails, the scan goes on behind
    // its '>', so a "<link" inside it is passed over.
    const Case cases[] = {
        {"unclosed tags only", unclosed, {}},
        {"unclosed tags, then one closed tag",
         unclosed + QStringLiteral("<link rel=icon href='/a.png'>"),
         {unclosed + QStringLiteral("<link rel=icon href='/a.png'>")}},
        {"a tag ends at its first '>', even inside quotes",
         QStringLiteral("<link href='/x>y' rel=icon><link rel=icon href='/b'>"),
         {QStringLiteral("<link rel=icon href='/b'>")}},
        {"a failed tag hides the \"<link\" inside it",
         QStringLiteral("<link <link rel=x><link x rel=\"icon\">"),
         {QStringLiteral("<link x rel=\"icon\">")}},
        {"at least one character before rel=",
         QStringLiteral("<linkrel=icon><link rel=icon>"),
         {QStringLiteral("<link rel=icon>")}},
        {"one optional quote only",
         QStringLiteral("<link rel=\"'icon\"><link rel='shortcut icon'>"),
         {QStringLiteral("<link rel='shortcut icon'>")}},
        {"case folding as a caseless pattern: Kelvin sign and long s",
         QStringLiteral(u"<lin\u212A rel=\u017Fhortcut icon>"),
         {QStringLiteral(u"<lin\u212A rel=\u017Fhortcut icon>")}},
        {"the value cut by '>'", QStringLiteral("<link rel=ico>n>"), {}},
        {"nested and adjacent",
         QStringLiteral("<<link a rel=iconic>><link\nrel=apple-touch-icon>"),
         {QStringLiteral("<link a rel=iconic>"), QStringLiteral("<link\nrel=apple-touch-icon>")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList found;
        // The scan returns pairs of start and length into the page rather than copies, so the text
        // has to be cut out of the same page string.
        for (const auto& [start, length] : pellio::find_icon_link_tags(c.page)) {
            found.append(c.page.mid(start, length));
        }
        EXPECT_EQ(found, c.tags);
    }
    // The scan counts against the discovery's deadline: an expired one finds nothing more.
    EXPECT_TRUE(
        pellio::find_icon_link_tags(QStringLiteral("<link rel=icon>").repeated(1000), QDeadlineTimer(0))
            .size() < 1000);
}

// The site base keeps scheme, host and port and drops path, query and fragment; it has no trailing
// slash because the fixed paths bring their own. In the decoding case the bad byte sits inside
// "href", so replacing it would spoil the attribute name, while dropping it leaves the tag usable.
// The literal is split after \xff because a hex escape takes in every hex digit that follows, and
// "ef" would become part of it.
TEST(IconCandidates, BaseFixedAndDecoding)
{
    EXPECT_EQ(pellio::site_base(QStringLiteral("http://127.0.0.1:8080/blog/post?x=1#f")),
              QStringLiteral("http://127.0.0.1:8080"));
    EXPECT_EQ(pellio::fixed_icon_candidates(QStringLiteral("http://h")),
              (QStringList{"http://h/favicon.ico", "http://h/favicon.png", "http://h/apple-touch-icon.png",
                           "http://h/apple-touch-icon-precomposed.png"}));
    // Invalid UTF-8 is dropped, not replaced, whatever the page declares.
    EXPECT_EQ(pellio::decode_page_text(QByteArray("<link rel=icon hr\xff"
                                                  "ef=\"/\xc3\xa9.png\">")),
              QStringLiteral("<link rel=icon href=\"/\u00e9.png\">"));
}

TEST(IconCandidates, ExtensionFromTypeOrPath)
{
    struct Case {
        const char* type;
        const char* url;
        const char* ext;
    };
    // An image type decides first, with parameters and outer spaces removed, and an unknown image
    // type gives ".ico" even when the path says ".png". The match is case-sensitive, so
    // "IMAGE/PNG" counts as no image type and the path's ".gif" wins. From a path the last suffix
    // is taken without query or fragment and with its capitals kept: "favicon.php?x=1.png#y.jpg"
    // gives ".php". No suffix, a leading dot alone or an odd character in the suffix gives ".ico".
    const Case cases[] = {
        {"image/png; charset=binary", "http://h/x", ".png"},
        {"image/x-icon", "http://h/x.png", ".ico"},
        {"image/vnd.microsoft.icon", "http://h/x", ".ico"},
        {"image/svg+xml", "http://h/x", ".svg"},
        {"image/made-up", "http://h/x.png", ".ico"},
        {" image/webp ;q=1", "http://h/x", ".webp"},
        {"IMAGE/PNG", "http://h/logo.gif", ".gif"},
        {"text/html", "http://h/favicon.ico", ".ico"},
        {"application/octet-stream", "http://h/favicon.php?x=1.png#y.jpg", ".php"},
        {"", "http://h/Logo.JPG", ".JPG"},
        {"", "http://h/icon", ".ico"},
        {"", "http://h/dir.d/", ".ico"},
        {"", "http://h/.hidden", ".ico"},
        {"", "http://h/a.tar.gz", ".gz"},
        // Never anything a file system reads as more than a name.
        {"", R"(http://h/x.\..\..\evil)", ".ico"},
        {"", "http://h/x.a:b", ".ico"},
        {"", "http://h/x.ico%2F..", ".ico"},
    };
    for (const auto& c : cases) {
        // The cases have no names, so the type and address together identify the one that failed.
        SCOPED_TRACE(::testing::Message() << c.type << " " << c.url);
        EXPECT_EQ(pellio::icon_extension(c.type, QString::fromLatin1(c.url)), QString::fromLatin1(c.ext));
    }
}

namespace {

class SiteIconTest : public ::testing::Test {
protected:
    // Must stay declared before assets: members are built in this order, so the folder exists when
    // the manager takes its path, and they are destroyed in reverse, so the folder is removed
    // after the manager is gone.
    QTemporaryDir tmp;
    AssetManager assets{tmp.path()};

    // Names of the plain files in the image folder. Tests use it to show that failed fetches leave
    // nothing behind.
    QStringList stored() const { return QDir(assets.images_dir).entryList(QDir::Files); }

    // A reference such as "images/<32 hex digits>.png" is relative to the manager's root, not to
    // its image folder, hence the path is built from tmp. A file that can't be opened gives empty
    // bytes, so the comparison in the test fails instead of the helper.
    QByteArray content(const QString& ref) const
    {
        QFile f(QDir(tmp.path()).filePath(ref));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The paths the server was asked for, in the order it lists them. Tests compare the whole
    // list, so an extra request fails them just as a missing or reordered one does.
    static std::vector<std::string> paths(const TestServer& srv)
    {
        std::vector<std::string> out;
        for (const auto& r : srv.requests()) {
            out.push_back(r.path);
        }
        return out;
    }
};

// The length is given explicitly: 8 bytes of PNG signature and 10 of plain text. This is not a
// decodable image, so the tests that get it back show that the bytes are stored as received,
// without decoding.
const QByteArray PNG_BYTES("\x89PNG\r\n\x1a\nnot really", 18);
const QRegularExpression ICON_REF(QStringLiteral("^images/[0-9a-f]{32}\\.png$"));

}  // namespace

// A missing, an empty and a blank address are all treated as nothing to ask, and the image folder
// stays empty.
TEST_F(SiteIconTest, NothingToAskGivesNoValue)
{
    EXPECT_FALSE(assets.fetch_site_icon(std::nullopt));
    EXPECT_FALSE(assets.fetch_site_icon(QString()));
    EXPECT_FALSE(assets.fetch_site_icon(QStringLiteral("   ")));
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(SiteIconTest, DeclaredIconFetchedWithTwoRequests)
{
    TestServer srv;
    srv.serve("/blog/post", 200, "text/html",
              std::string(R"(<html><head><link rel="shortcut icon" href="/static/i.png"></head></html>)"));
    srv.serve("/static/i.png", 200, "image/png", PNG_BYTES);
    const auto ref = assets.fetch_site_icon(srv.url("/blog/post"));
    ASSERT_TRUE(ref.has_value());
    EXPECT_TRUE(ICON_REF.match(*ref).hasMatch()) << ref->toStdString();
    EXPECT_EQ(content(*ref), PNG_BYTES);
    // The page and the declared icon are the whole traffic: once a candidate delivers, the fixed
    // addresses behind it are not requested.
    EXPECT_EQ(paths(srv), (std::vector<std::string>{"/blog/post", "/static/i.png"}));
    for (const auto& r : srv.requests()) {
        EXPECT_EQ(r.header("User-Agent"), "Mozilla/5.0");
        EXPECT_TRUE(r.header("Cookie").empty());
    }
}

// Every way to fail that is set up here moves the search on by one candidate: an error status, a
// success with an empty body, and a redirect that ends in an empty body. The declared icons come
// first, last tag leading, then the fixed ones until "/apple-touch-icon.png" delivers. The fourth
// fixed address is not reached.
TEST_F(SiteIconTest, FailedCandidatesAreSkippedInOrder)
{
    TestServer srv;
    srv.serve("/", 200, "text/html",
              std::string("<link rel=icon href='/static/i.png'><link rel='apple-touch-icon' href='/t.png'>"));
    srv.serve("/t.png", 404, "text/html", std::string("missing"));
    srv.serve("/static/i.png", 200, "image/png", std::string());  // empty
    srv.serve("/favicon.ico", 500, "text/plain", std::string("oops"));
    // The redirect is followed to its target, which is why the expected list holds both addresses
    // although they are one candidate.
    srv.redirect("/favicon.png", "/elsewhere/fav.png");
    srv.serve("/elsewhere/fav.png", 200, "image/png", std::string());
    srv.serve("/apple-touch-icon.png", 200, "image/png", PNG_BYTES);
    const auto ref = assets.fetch_site_icon(srv.url("/"));
    ASSERT_TRUE(ref.has_value());
    EXPECT_EQ(content(*ref), PNG_BYTES);
    EXPECT_EQ(paths(srv),
              (std::vector<std::string>{"/", "/t.png", "/static/i.png", "/favicon.ico", "/favicon.png",
                                        "/elsewhere/fav.png", "/apple-touch-icon.png"}));
    // One file for six failed answers and one good one: the failures left nothing in the folder.
    EXPECT_EQ(stored().size(), 1);
}

TEST_F(SiteIconTest, PageFailingStillTriesTheFixedAddresses)
{
    TestServer srv;
    // The error page carries a link tag on purpose. Its body must not be searched, so "/never.png"
    // stays unrequested and the search goes straight to the fixed addresses.
    srv.serve("/", 503, "text/html", std::string("<link rel=icon href='/never.png'>"));
    srv.serve("/favicon.ico", 200, "image/x-icon", std::string("ICO!"));
    const auto ref = assets.fetch_site_icon(srv.base_url());
    ASSERT_TRUE(ref.has_value());
    EXPECT_TRUE(ref->endsWith(".ico"));
    EXPECT_EQ(content(*ref), "ICO!");
    EXPECT_EQ(srv.request_count("/never.png"), 0);
}

TEST_F(SiteIconTest, NothingFoundGivesNoValue)
{
    TestServer srv;  // answers 404 everywhere
    EXPECT_FALSE(assets.fetch_site_icon(srv.url("/")).has_value());
    // One request for the page and one for each of the four fixed addresses.
    EXPECT_EQ(srv.request_count(), 5);
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(SiteIconTest, ExtensionFromContentTypeOrPath)
{
    struct Case {
        std::string path;
        std::string type;  // empty: no Content-Type header
        QString ext;
    };
    // The same rules as in the pure function's table, now with headers from a real answer.
    // "/b.png" is stored as ".ico" because its type wins, while "/d.Webp" without a type keeps the
    // suffix as written.
    const Case cases[] = {
        {"/a", "image/png; charset=binary", ".png"},
        {"/b.png", "image/x-icon", ".ico"},
        {"/c.gif", "IMAGE/PNG", ".gif"},
        {"/favicon.php", "application/octet-stream", ".php"},
        {"/icon", "application/octet-stream", ".ico"},
        {"/d.Webp", "", ".Webp"},
    };
    TestServer srv;
    for (size_t i = 0; i < std::size(cases); ++i) {
        srv.serve("/page" + std::to_string(i), 200, "text/html",
                  R"(<link rel="icon" href=")" + cases[i].path + R"(">)");
        // A handler of its own, so that the Content-Type header can be left out altogether. It
        // copies the type because it runs later, when the request arrives.
        srv.server().Get(cases[i].path,
                         [type = cases[i].type](const httplib::Request&, httplib::Response& res) {
                             res.body = "icon bytes";
                             if (!type.empty()) {
                                 res.set_header("Content-Type", type);
                             }
                         });
    }
    // Not touched by the loop below, because each of those pages declares an icon that delivers.
    // It answers for "/no-page", where the page itself is not found.
    srv.serve("/favicon.ico", 200, "text/html", std::string("<html>not an icon</html>"));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].path);
        const auto ref = assets.fetch_site_icon(srv.url(QStringLiteral("/page%1").arg(i)));
        ASSERT_TRUE(ref.has_value());
        EXPECT_TRUE(ref->endsWith(cases[i].ext)) << ref->toStdString();
        EXPECT_EQ(content(*ref), "icon bytes");
    }
    // An HTML answer at /favicon.ico is stored as it came.
    const auto html = assets.fetch_site_icon(srv.url("/no-page"));
    ASSERT_TRUE(html.has_value());
    EXPECT_TRUE(html->endsWith(".ico"));
    EXPECT_EQ(content(*html), "<html>not an icon</html>");
}

TEST_F(SiteIconTest, SilentServerEndsWithinTheBounds)
{
    TestServer srv;
    // The pattern matches every path, so the page and all the icon addresses hang alike. The
    // handler holds for a minute, far beyond any limit set below, so it is the client's limits
    // that end the fetch.
    srv.server().Get(".*", [&](const httplib::Request&, httplib::Response& res) {
        srv.hold(std::chrono::seconds(60));
        res.set_content("late", "image/png");
    });
    QElapsedTimer clock;

    // Each wait bounded: the page and the four fixed addresses, one wait each.
    pellio::AssetManagerTestAccess::site_icon_limits(assets).wait_ms = 200;
    clock.start();
    EXPECT_FALSE(assets.fetch_site_icon(srv.url("/")).has_value());
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_EQ(srv.request_count(), 5);

    // The whole bounded, whatever each wait may take.
    pellio::AssetManagerTestAccess::site_icon_limits(assets).wait_ms = 5000;
    pellio::AssetManagerTestAccess::site_icon_limits(assets).total_ms = 1200;
    clock.restart();
    EXPECT_FALSE(assets.fetch_site_icon(srv.url("/")).has_value());
    EXPECT_GE(clock.elapsed(), 1000);
    EXPECT_LT(clock.elapsed(), 3500);
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(SiteIconTest, EndlessBodiesStopAtTheirCaps)
{
    TestServer srv;
    // A page that never ends, with its link tag near the top.
    srv.server().Get("/", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/html", [&](size_t offset, httplib::DataSink& sink) {
            static const std::string head = R"(<html><head><link rel="icon" href="/huge.png">)";
            static const std::string filler = "<p>" + std::string(16384, 'z') + "</p>\n";
            // The offset counts the bytes already sent, so the link tag goes out in the first
            // piece and each later call adds some 16 KB of filler.
            const std::string& part = offset == 0 ? head : filler;
            // Returning false ends the answer. Without the check for a stopping server, the
            // provider could go on being called for as long as the connection takes data.
            return !srv.stopping() && sink.write(part.data(), part.size());
        });
    });
    pellio::testing::serve_endless(srv, "/huge.png", "image/png");
    srv.serve("/favicon.ico", 200, "image/x-icon", std::string("small"));
    const auto ref = assets.fetch_site_icon(srv.url("/"));
    ASSERT_TRUE(ref.has_value());
    EXPECT_EQ(content(*ref), "small");
    // The tag was found although the page was cut off, so what had arrived up to the cap is still
    // searched. The icon that passes its cap counts as failed rather than being stored in part,
    // and the next candidate is asked.
    EXPECT_EQ(paths(srv), (std::vector<std::string>{"/", "/huge.png", "/favicon.ico"}));
}

TEST_F(SiteIconTest, RedirectsAreFollowedAcrossSchemes)
{
    // A site on HTTPS whose page and icon moved to plain HTTP, as many small sites do.
    TestServer plain;
    plain.serve("/page", 200, "text/html", std::string("<link rel=icon href='/declared.png'>"));
    TestServer tls(TestServer::Tls::SelfSigned);
    tls.redirect("/", plain.url("/page").toStdString(), 301);
    // The page ends up on the plain server, but its "/declared.png" is asked for here: relative
    // addresses are resolved against the site that was given, not against the one the redirect led
    // to. The plain server's request list below confirms it, since it holds no "/declared.png".
    tls.redirect("/declared.png", plain.url("/moved.png").toStdString());
    plain.serve("/moved.png", 200, "image/png", PNG_BYTES);
    std::optional<QString> ref;
    {
        // The certificate is trusted for this fetch alone. The result is declared outside the
        // block so that it outlives the trust.
        const pellio::testing::ScopedTrust trust(tls.certificate_pem());
        ref = assets.fetch_site_icon(tls.url("/"));
    }
    ASSERT_TRUE(ref.has_value());
    EXPECT_TRUE(ICON_REF.match(*ref).hasMatch()) << ref->toStdString();
    EXPECT_EQ(content(*ref), PNG_BYTES);
    EXPECT_EQ(paths(plain), (std::vector<std::string>{"/page", "/moved.png"}));
}

// The page and the icons are all there to be served, so the untrusted certificate is the one thing
// in the way. The connection fails before any HTTP request is sent, hence the count of 0 even for
// the fixed addresses.
TEST_F(SiteIconTest, SelfSignedSiteIsRefused)
{
    TestServer srv(TestServer::Tls::SelfSigned);
    srv.serve("/", 200, "text/html", std::string("<link rel=icon href='/i.png'>"));
    srv.serve("/i.png", 200, "image/png", PNG_BYTES);
    srv.serve("/favicon.ico", 200, "image/x-icon", PNG_BYTES);
    EXPECT_FALSE(assets.fetch_site_icon(srv.url("/")).has_value());
    EXPECT_EQ(srv.request_count(), 0);
    EXPECT_TRUE(stored().isEmpty());
}
