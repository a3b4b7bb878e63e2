// Link checks against HTTP(S) servers on 127.0.0.1: the verdict for each server behaviour, the
// bounds on requests at once, cancelling, and the store of results.
#include "pellio/core/library/library.h"
#include "pellio/core/net/host_pool.h"
#include "pellio/core/net/http.h"
#include "pellio/core/net/link_check.h"
#include "pellio/core/storage/db.h"
#include "pellio/core/storage/db_connection.h"
#include "pellio/core/storage/link_checks.h"
#include "support/test_env.h"
#include "support/test_server.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QHostInfo>
#include <QTemporaryDir>
#include <atomic>
#include <mutex>

using namespace pellio;
using namespace pellio::testing;

namespace {

// Short bounds, so the servers that never end cost a second or two.
LinkCheckLimits quick_limits()
{
    LinkCheckLimits limits;
    limits.per_link_ms = 1500;
    limits.wait_ms = 1000;
    return limits;
}

// A route that refuses HEAD, as some servers do; GET gets `get`.
void refuse_head(TestServer& srv, const std::string& path,
                 std::function<void(const httplib::Request&, httplib::Response&)> get)
{
    srv.server().Get(path, [get = std::move(get)](const httplib::Request& req, httplib::Response& res) {
        if (req.method == "HEAD") {
            res.status = 405;
            return;
        }
        get(req, res);
    });
}

void add_behaviours(TestServer& srv)
{
    srv.serve("/ok", 200, "text/plain", std::string("fine"));
    srv.redirect("/perm", "/ok", 301);
    srv.redirect("/perm308", "/ok", 308);
    srv.redirect("/temp", "/ok", 302);
    srv.redirect("/perm_then_temp", "/temp", 301);
    srv.redirect("/loop", "/loop", 301);
    for (const int status : {401, 403, 404, 410, 429, 500, 503}) {
        srv.serve("/status" + std::to_string(status), status, "text/plain", std::string("x"));
    }
    refuse_head(srv, "/no_head", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("page", "text/plain");
    });
    refuse_head(srv, "/no_head_gone",
                [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    srv.server().Get("/silent", [&srv](const httplib::Request&, httplib::Response& res) {
        srv.hold(std::chrono::seconds(30));
        res.set_content("late", "text/plain");
    });
    // One byte a second; not a text type, which the server would compress and hold back.
    refuse_head(srv, "/trickle", [&srv](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream", [&srv](size_t, httplib::DataSink& sink) {
            srv.hold(std::chrono::seconds(1));
            return !srv.stopping() && sink.write("x", 1);
        });
    });
    refuse_head(srv, "/endless", [&srv](const httplib::Request&, httplib::Response& res) {
        auto block = std::make_shared<std::string>(size_t{16} * 1024, 'x');
        res.set_chunked_content_provider(
            "application/octet-stream", [&srv, block](size_t, httplib::DataSink& sink) {
                return !srv.stopping() && sink.is_writable() && sink.write(block->data(), block->size());
            });
    });
    // Declares 10 GB and sends them as fast as it can, whatever range was asked.
    refuse_head(srv, "/huge", [&srv](const httplib::Request& req, httplib::Response& res) {
        // A server that knows no ranges: the range asked for is dropped before the answer is cut to it
        // (the request object is the server's own, not const).
        const_cast<httplib::Request&>(req).ranges.clear();
        auto block = std::make_shared<std::string>(size_t{64} * 1024, 'x');
        res.set_content_provider(size_t{10} * 1024 * 1024 * 1024, "application/octet-stream",
                                 [&srv, block](size_t, size_t length, httplib::DataSink& sink) {
                                     return !srv.stopping() && sink.is_writable() &&
                                            sink.write(block->data(), std::min(length, block->size()));
                                 });
    });
}

}  // namespace

TEST(LinkCheck, EachServerBehaviourGivesItsStatusWithinTheBound)
{
    TestServer srv;
    add_behaviours(srv);
    TestServer tls(TestServer::Tls::SelfSigned);
    tls.serve("/ok", 200, "text/plain", std::string("fine"));
    // Nobody listens on a port that was just let go.
    TestServer gone;
    const QString refused = gone.url("/ok");
    gone.stop();

    struct Case {
        QString url;
        LinkStatus status;
        int http_status;
    };
    const Case cases[] = {
        {srv.url("/ok"), LinkStatus::ok, 200},
        {srv.url("/perm"), LinkStatus::moved, 200},
        {srv.url("/perm308"), LinkStatus::moved, 200},
        {srv.url("/temp"), LinkStatus::ok, 200},
        {srv.url("/perm_then_temp"), LinkStatus::ok, 200},
        {srv.url("/status401"), LinkStatus::ok, 401},
        {srv.url("/status403"), LinkStatus::ok, 403},
        {srv.url("/status404"), LinkStatus::broken, 404},
        {srv.url("/status410"), LinkStatus::broken, 410},
        {srv.url("/status429"), LinkStatus::unknown, 429},
        {srv.url("/status500"), LinkStatus::unknown, 500},
        {srv.url("/status503"), LinkStatus::unknown, 503},
        {srv.url("/no_head"), LinkStatus::ok, 0},  // 200, or 206 for the range asked
        {srv.url("/no_head_gone"), LinkStatus::broken, 404},
        {refused, LinkStatus::broken, 0},
        {tls.url("/ok"), LinkStatus::broken, 0},
        {srv.url("/loop"), LinkStatus::unknown, 0},
        {srv.url("/silent"), LinkStatus::unknown, 0},
        {srv.url("/trickle"), LinkStatus::unknown, 0},
        {srv.url("/endless"), LinkStatus::unknown, 0},
        {srv.url("/huge"), LinkStatus::unknown, 0},
    };
    const LinkCheckLimits limits = quick_limits();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        QElapsedTimer clock;
        clock.start();
        const LinkCheckResult result = check_link(c.url, limits);
        EXPECT_EQ(link_status_text(result.status).toStdString(), link_status_text(c.status).toStdString())
            << result.detail.toStdString();
        if (c.http_status != 0) {
            EXPECT_EQ(result.http_status, c.http_status);
        }
        EXPECT_LT(clock.elapsed(), limits.per_link_ms + 700);
    }
    EXPECT_EQ(check_link(srv.url("/perm"), limits).new_url, srv.url("/ok"));
    EXPECT_TRUE(check_link(srv.url("/temp"), limits).new_url.isEmpty());
    // A server that answers HEAD is asked nothing more.
    const int before = srv.request_count("/ok");
    check_link(srv.url("/ok"), limits);
    EXPECT_EQ(srv.request_count("/ok"), before + 1);
    EXPECT_EQ(srv.requests().back().method, "HEAD");
}

// A name no resolver gives an address for ("invalid" is reserved for that) is a broken link. Where
// the system's resolver cannot be asked at all, there is nothing to learn here.
TEST(LinkCheck, ANameWithNoAddressIsBroken)
{
    const QString host = QStringLiteral("no-such-host.invalid");
    const QHostInfo info = QHostInfo::fromName(host);
    if (info.error() != QHostInfo::HostNotFound) {
        GTEST_SKIP() << "the resolver did not say 'no such host': " << info.errorString().toStdString();
    }
    const LinkCheckResult result =
        check_link(QStringLiteral("https://") + host + QStringLiteral("/page"), quick_limits());
    EXPECT_EQ(link_status_text(result.status).toStdString(), "broken") << result.detail.toStdString();
    EXPECT_EQ(result.http_status, 0);
}

TEST(LinkCheck, PoolKeepsToTwoPerHostAndEightInAll)
{
    // Six servers (a port is a host of its own), each counting the requests it serves at once.
    struct Counted {
        TestServer srv;
        std::atomic<int> now{0};
        std::atomic<int> most{0};
    };
    std::vector<std::unique_ptr<Counted>> servers;
    std::atomic<int> all_now{0};
    std::atomic<int> all_most{0};
    for (int i = 0; i < 6; ++i) {
        auto counted = std::make_unique<Counted>();
        Counted* c = counted.get();
        c->srv.server().Get("/page",
                            [c, &all_now, &all_most](const httplib::Request&, httplib::Response& res) {
                                const int mine = ++c->now;
                                const int all = ++all_now;
                                c->most = std::max(c->most.load(), mine);
                                all_most = std::max(all_most.load(), all);
                                c->srv.hold(std::chrono::milliseconds(150));
                                --c->now;
                                --all_now;
                                res.set_content("ok", "text/plain");
                            });
        c->srv.start();
        servers.push_back(std::move(counted));
    }
    HostPool pool;
    std::atomic<int> ok{0};
    for (int round = 0; round < 6; ++round) {
        for (auto& c : servers) {
            const QString url = c->srv.url("/page");
            pool.add(HostPool::host_of(url),
                     [url, &ok] { ok += check_link(url, quick_limits()).status == LinkStatus::ok ? 1 : 0; });
        }
    }
    pool.start();
    pool.wait();
    EXPECT_EQ(ok.load(), 36);
    for (auto& c : servers) {
        EXPECT_LE(c->most.load(), 2);
    }
    EXPECT_LE(all_most.load(), 8);
    // The bounds are reached, not merely respected by running one at a time.
    EXPECT_GE(all_most.load(), 6);
}

TEST(LinkCheck, CancelStopsEveryRequestWithinASecond)
{
    TestServer srv;
    srv.server().Get("/silent", [&srv](const httplib::Request&, httplib::Response& res) {
        srv.hold(std::chrono::seconds(30));
        res.set_content("late", "text/plain");
    });
    srv.start();
    LinkCheckLimits limits;  // the full 15 s bound: only the cancel can end these
    std::atomic<int> answered{0};
    std::atomic<bool> finished{false};
    HostPool pool;
    for (int i = 0; i < 20; ++i) {
        const QString url = srv.url(QStringLiteral("/silent"));
        pool.add(QStringLiteral("host%1").arg(i % 10), [url, limits, &answered] {
            check_link(url, limits);
            ++answered;
        });
    }
    pool.start([&finished] { finished = true; });
    pump(300);
    QElapsedTimer clock;
    clock.start();
    pool.cancel();
    EXPECT_TRUE(wait_until([&] { return finished.load(); }, 1000));
    EXPECT_LT(clock.elapsed(), 1000);
    pool.wait();
    // Only the eight that had started ran; the rest were dropped.
    EXPECT_EQ(answered.load(), 8);
}

TEST(LinkCheck, HostOfCountsThePortAndIgnoresCase)
{
    EXPECT_EQ(HostPool::host_of(QStringLiteral("https://Example.COM/a")), QStringLiteral("example.com"));
    EXPECT_EQ(HostPool::host_of(QStringLiteral("http://127.0.0.1:8080/x")), QStringLiteral("127.0.0.1:8080"));
    EXPECT_EQ(HostPool::host_of(QStringLiteral("not a url")), QString());
}

TEST(LinkCheckStore, ChecksCountForTheAddressTheyWereMadeOnAndUpgradesAddTheTables)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("links.db"));
    {
        Database db(path);
        // A file from before the checks: their tables are not there yet.
        connection_of(db).exec("DROP TABLE link_checks; DROP TABLE icon_misses;");
    }
    bool hook_ran = false;
    Database db(path, [&](const QString&) { hook_ran = true; });
    EXPECT_TRUE(hook_ran);
    const qint64 a =
        db.add_link(QStringLiteral("A"), QStringLiteral("https://a.example/"), std::nullopt, std::nullopt);
    const qint64 b =
        db.add_link(QStringLiteral("B"), QStringLiteral("https://b.example/"), std::nullopt, std::nullopt);
    LinkCheckStore store(db);
    store.save({{a, QStringLiteral("https://a.example/"), LinkStatus::broken, 404, {}, {}, {}},
                {b,
                 QStringLiteral("https://b.example/"),
                 LinkStatus::moved,
                 200,
                 QStringLiteral("https://b2.example/"),
                 {},
                 {}},
                {9999, QStringLiteral("https://gone.example/"), LinkStatus::broken, 404, {}, {}, {}}});
    EXPECT_EQ(store.broken_ids(), QSet<qint64>({a}));
    // The quicker commit of the results leaves the library's own writes waiting for the disk.
    EXPECT_EQ(connection_of(db).execAndGet("PRAGMA synchronous;").getInt(), 2);
    ASSERT_EQ(store.moved().size(), 1u);
    EXPECT_EQ(store.moved().front().new_url, QStringLiteral("https://b2.example/"));
    // A new address makes the old verdict moot.
    db.update_link(a, QStringLiteral("A"), QStringLiteral("https://a2.example/"), std::nullopt, std::nullopt);
    EXPECT_TRUE(store.broken_ids().isEmpty());
    EXPECT_FALSE(store.check_of(a).has_value());

    const QDateTime now = QDateTime::currentDateTimeUtc();
    store.remember_icon_miss(QStringLiteral("old.example"), now.addDays(-8));
    store.remember_icon_miss(QStringLiteral("new.example"), now.addDays(-1));
    EXPECT_EQ(store.icon_misses_since(now.addDays(-7)), QSet<QString>({QStringLiteral("new.example")}));
}

TEST(LinkCheckStore, GroupedLinkUpdatesAreOneStepToUndo)
{
    QTemporaryDir dir;
    Library library(dir.filePath(QStringLiteral("links.db")));
    const qint64 a = library.add_link(QStringLiteral("A"), QStringLiteral("https://a.example/"), std::nullopt,
                                      std::nullopt);
    const qint64 b = library.add_link(QStringLiteral("B"), QStringLiteral("https://b.example/"), std::nullopt,
                                      std::nullopt);
    LinkRecord ra = *library.db().link_record(a);
    LinkRecord rb = *library.db().link_record(b);
    ra.image_path = QStringLiteral("images/a.png");
    rb.image_path = QStringLiteral("images/b.png");
    library.update_links({ra}, 7);
    library.update_links({rb}, 7);
    ASSERT_TRUE(library.undo());
    EXPECT_FALSE(library.db().link_record(a)->image_path.has_value());
    EXPECT_FALSE(library.db().link_record(b)->image_path.has_value());
    // The step before is the second link's addition, still there.
    EXPECT_TRUE(library.undo());
    EXPECT_FALSE(library.db().link_record(b).has_value());
    EXPECT_TRUE(library.redo());
    EXPECT_TRUE(library.redo());
    EXPECT_EQ(library.db().link_record(b)->image_path, QStringLiteral("images/b.png"));
}
