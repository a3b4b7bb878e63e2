// The HTTP helper against real servers on 127.0.0.1.
#include "pellio/core/net/body_decoder.h"
#include "pellio/core/net/http.h"
#include "support/scoped_trust.h"
#include "support/test_env.h"
#include "support/test_server.h"

#include <gtest/gtest.h>
#include <zlib.h>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>
#ifdef Q_OS_LINUX
#include <sys/resource.h>
#endif

using pellio::BodyDecoder;
using pellio::http_download;
using pellio::http_get;
using pellio::HttpError;
using pellio::HttpOptions;
using pellio::testing::TestServer;

using pellio::testing::ScopedTrust;

namespace {

// Expects `f` to throw HttpError whose message contains `part`.
template <typename F>
void expect_http_error(F&& f, const std::string& part)
{
    // Another type of exception is not caught here; it leaves the helper and fails the test.
    try {
        f();
        ADD_FAILURE() << "no error, expected one with \"" << part << "\"";
    } catch (const HttpError& e) {
        EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
    }
}

// Records the size of every write; fails writes once `fail_after` bytes were taken.
class RecordingDevice : public QIODevice {
public:
    // The default of -1 means no limit.
    explicit RecordingDevice(qint64 fail_after = -1) : _fail_after(fail_after) { open(QIODevice::WriteOnly); }
    QByteArray data;
    qint64 largest_write = 0;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* d, qint64 len) override
    {
        // A write that would pass the limit is refused whole. With a limit of 100000, a first
        // write of 65536 bytes is taken and a second of that size is refused, since 131072 is
        // over; the data stays at 65536.
        if (_fail_after >= 0 && data.size() + len > _fail_after) {
            // The download puts this text into its own error, which is how a test recognises the
            // cause.
            setErrorString(QStringLiteral("disk full"));
            return -1;
        }
        largest_write = std::max(largest_write, len);
        data.append(d, len);
        return len;
    }

private:
    qint64 _fail_after;
};

std::string pattern_body(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        // Steps of 7 run through all 26 letters before repeating, and i / 251 shifts the pattern
        // by one letter every 251 bytes. The whole repeats after 6526 bytes, which does not divide
        // 65536, so a lost, doubled or swapped block of that size shows up in a comparison.
        s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    }
    return s;
}

}  // namespace

TEST(Http, GetSendsHeadersAndReturnsBodyAndHeaders)
{
    TestServer srv;
    srv.server().Get("/page", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("X-Answer", "42");
        res.set_content("hello", "text/plain; charset=utf-8");
    });
    HttpOptions opt;
    opt.headers = {{"User-Agent", "Mozilla/5.0"}, {"X-Custom", "yes"}};
    const auto r = http_get(srv.url("/page?q=1"), opt);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "hello");
    // Header names are looked up without regard to case, here and for "X-ANSWER" below.
    EXPECT_EQ(r.header("content-type"), "text/plain; charset=utf-8");
    EXPECT_EQ(r.header("X-ANSWER"), "42");
    EXPECT_TRUE(r.header("X-Missing").isEmpty());
    // Fatal, because the first recorded request is read next.
    ASSERT_EQ(srv.request_count(), 1);
    const auto req = srv.requests()[0];
    EXPECT_EQ(req.path, "/page");
    EXPECT_EQ(req.header("user-agent"), "Mozilla/5.0");
    EXPECT_EQ(req.header("x-custom"), "yes");
    // Nothing but the caller's own headers may bring a cookie into the request.
    EXPECT_TRUE(req.header("cookie").empty());
}

TEST(Http, StatusOutside2xxFails)
{
    struct Case {
        int status;
        bool ok;
    };
    const Case cases[] = {{200, true},  {204, true},  {299, true}, {304, false},
                          {404, false}, {500, false}, {199, false}};
    TestServer srv;
    for (const auto& c : cases) {
        // A 204 answer has no body by definition, so it is served without one.
        srv.serve("/s" + std::to_string(c.status), c.status, "text/plain",
                  std::string(c.status == 204 ? "" : "x"));
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        const QString url = srv.url(QStringLiteral("/s%1").arg(c.status));
        if (c.ok) {
            EXPECT_EQ(http_get(url, {}).status, c.status);
        } else {
            try {
                http_get(url, {});
                ADD_FAILURE() << "accepted";
            } catch (const HttpError& e) {
                // The error carries the status as a number, so a caller can tell a 404 from a 500
                // without reading the message.
                EXPECT_EQ(e.status(), c.status);
            }
        }
    }
}

TEST(Http, OnlyHttpUrlsAreRequested)
{
    for (const char* url : {"file:///etc/passwd", "data:text/plain,hi", "qrc:/logo.png", "ftp://127.0.0.1/x",
                            "https://", "not a url", "https://data:image/png;base64,AAAA"}) {
        SCOPED_TRACE(url);
        EXPECT_THROW(http_get(QString::fromLatin1(url), {}), HttpError);
    }
}

TEST(Http, FollowsUpToTenRedirectsAndReportsEachHop)
{
    TestServer srv;
    // Pages /r0 to /r10 redirect and /r11 answers. Starting at /r1 therefore takes ten hops, which
    // is still allowed, and starting at /r0 takes eleven, one too many.
    for (int i = 0; i < 11; ++i) {
        // Relative and absolute locations alike.
        const std::string next = "/r" + std::to_string(i + 1);
        srv.redirect("/r" + std::to_string(i),
                     i % 2 == 0 ? next : srv.url(QString::fromStdString(next)).toStdString(),
                     i % 3 == 0 ? 301 : 302);
    }
    srv.serve("/r11", 200, "text/plain", std::string("end"));

    std::vector<std::pair<QString, QString>> hops;
    HttpOptions opt;
    opt.on_redirect = [&](const QUrl& from, const QUrl& to) { hops.emplace_back(from.path(), to.path()); };
    const auto r = http_get(srv.url("/r1"), opt);  // ten hops
    EXPECT_EQ(r.body, "end");
    EXPECT_EQ(r.final_url.path(), "/r11");
    // Fatal, since front() and back() need at least one hop.
    ASSERT_EQ(hops.size(), 10u);
    EXPECT_EQ(hops.front(), std::make_pair(QStringLiteral("/r1"), QStringLiteral("/r2")));
    EXPECT_EQ(hops.back(), std::make_pair(QStringLiteral("/r10"), QStringLiteral("/r11")));

    expect_http_error([&] { http_get(srv.url("/r0"), {}); }, "Too many redirects");
    // An exception thrown by this callback stops the chain and comes out as an HttpError with the
    // same message. The hop to /r2 passes, the one to /r3 does not.
    opt.on_redirect = [](const QUrl&, const QUrl& to) {
        if (to.path() == "/r3") {
            throw std::runtime_error("not there");
        }
    };
    expect_http_error([&] { http_get(srv.url("/r1"), opt); }, "not there");
}

TEST(Http, RedirectToOtherSchemesRefused)
{
    TestServer srv;
    // The scheme is judged again at the redirect, not just for the address the caller gave.
    srv.redirect("/file", "file:///etc/passwd");
    srv.redirect("/nowhere", "");
    srv.serve("/passwd", 200, "text/plain", std::string("x"));
    expect_http_error([&] { http_get(srv.url("/file"), {}); }, "non-HTTP");
    EXPECT_THROW(http_get(srv.url("/nowhere"), {}), HttpError);
}

TEST(Http, SelfSignedCertificateRefused)
{
    TestServer srv(TestServer::Tls::SelfSigned);
    srv.serve("/", 200, "text/plain", std::string("secret"));
    EXPECT_THROW(http_get(srv.url("/"), {}), HttpError);
    // The certificate is refused during the TLS handshake, before the request is sent, so the
    // server never sees the path or the headers.
    EXPECT_EQ(srv.request_count(), 0);
}

TEST(Http, TrustedCertificateWorksAndTheCallerJudgesADowngrade)
{
    TestServer plain;
    plain.serve("/x", 200, "text/plain", std::string("plain"));
    TestServer tls(TestServer::Tls::SelfSigned);
    tls.serve("/ok", 200, "text/plain", std::string("over tls"));
    tls.redirect("/down", plain.url("/x").toStdString());
    // Has to stand before the first request to this server, which would otherwise fail as in the
    // test above.
    ScopedTrust trust(tls.certificate_pem());
    // Trusted, the same server answers: the refusal above is about the certificate alone.
    EXPECT_EQ(http_get(tls.url("/ok"), {}).body, "over tls");
    // An HTTPS-to-HTTP hop reaches the caller's judgement, which may take it or refuse it.
    HttpOptions opt;
    QUrl seen;
    opt.on_redirect = [&](const QUrl&, const QUrl& to) { seen = to; };
    EXPECT_EQ(http_get(tls.url("/down"), opt).body, "plain");
    EXPECT_EQ(seen, QUrl(plain.url("/x")));
    opt.on_redirect = [](const QUrl&, const QUrl&) { throw std::runtime_error("no plain hops"); };
    expect_http_error([&] { http_get(tls.url("/down"), opt); }, "no plain hops");
    // One request from the hop that was taken. The refused one was stopped before anything was
    // sent to the plain server.
    EXPECT_EQ(plain.request_count(), 1);
}

TEST(Http, WaitTimeOutAndOverallDeadline)
{
    TestServer srv;
    srv.server().Get("/silent", [&](const httplib::Request&, httplib::Response& res) {
        srv.hold(std::chrono::seconds(30));
        // Held back for 30 s, so a request that ends within 3 s was ended by its time-out and not
        // by the answer.
        res.set_content("late", "text/plain");
    });
    // A byte every 100 ms: every wait is short, the whole is endless. (Not a text type: the
    // server would compress it and hold the bytes back.)
    srv.server().Get("/trickle", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream", [&](size_t, httplib::DataSink& sink) {
            srv.hold(std::chrono::milliseconds(100));
            // Returning false once the server is stopping ends the body; without that the endless
            // answer would keep its handler running.
            return !srv.stopping() && sink.write("x", 1);
        });
    });
    QElapsedTimer clock;
    HttpOptions opt;
    // Limits each wait and not the whole exchange: the trickle's pauses of 100 ms stay below it.
    opt.timeout_ms = 400;
    clock.start();
    expect_http_error([&] { http_get(srv.url("/silent"), opt); }, "Timed out");
    EXPECT_LT(clock.elapsed(), 3000);

    // Covers the exchange from start to end, and so it is what stops the trickle.
    opt.deadline_ms = 800;
    clock.restart();
    expect_http_error([&] { http_get(srv.url("/trickle"), opt); }, "Timed out");
    // The lower bound shows that the trickle was not cut off early, with 100 ms of room for timers
    // that are not exact.
    EXPECT_GE(clock.elapsed(), 700);
    EXPECT_LT(clock.elapsed(), 3000);
}

// A server that floods the headers (one endless header, or very many) is held to the deadline like
// any other: the headers are part of the exchange.
TEST(Http, TheDeadlineHoldsWhileTheHeadersArrive)
{
    TestServer srv;
    srv.server().Get("/one-long-header", [](const httplib::Request&, httplib::Response& res) {
        // 16 MiB in a single header line.
        res.set_header("X-Flood", std::string(std::size_t{16} << 20, 'a'));
        res.set_content("x", "application/octet-stream");
    });
    srv.server().Get("/many-headers", [](const httplib::Request&, httplib::Response& res) {
        for (int i = 0; i < 200000; ++i) {
            // Each header has its own name, so they cannot be joined into one.
            res.headers.emplace("X-Flood-" + std::to_string(i), "a");
        }
        res.set_content("x", "application/octet-stream");
    });
    for (const char* path : {"/one-long-header", "/many-headers"}) {
        SCOPED_TRACE(path);
        HttpOptions opt;
        opt.timeout_ms = 1000;
        opt.deadline_ms = 1000;
        QElapsedTimer clock;
        clock.start();
        // The type of the error and the time taken are checked, but not the message, so it does
        // not matter which limit ends the flood.
        EXPECT_THROW(http_get(srv.url(QString::fromLatin1(path)), opt), HttpError);
        EXPECT_LT(clock.elapsed(), 3000);
    }
}

TEST(Http, RateFloorEndsATrickleButNotASteadyTransfer)
{
    TestServer srv;
    // A byte every 100 ms, without end.
    srv.server().Get("/trickle", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream", [&](size_t, httplib::DataSink& sink) {
            srv.hold(std::chrono::milliseconds(100));
            return !srv.stopping() && sink.write("x", 1);
        });
    });
    srv.serve("/quick", 200, "application/octet-stream", pattern_body(300000));
    HttpOptions opt;
    // Over a window of 600 ms this asks for 600 bytes. The trickle delivers about six in that
    // time, though none of its pauses is long.
    opt.min_bytes_per_s = 1000;
    opt.rate_window_ms = 600;
    // The floor must hold both for a body kept in memory and for one written to a device.
    for (const bool to_sink : {false, true}) {
        SCOPED_TRACE(to_sink ? "download" : "get");
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        QElapsedTimer clock;
        clock.start();
        try {
            to_sink ? http_download(srv.url("/trickle"), opt, sink) : http_get(srv.url("/trickle"), opt);
            ADD_FAILURE() << "the trickle was taken";
        } catch (const HttpError& e) {
            EXPECT_EQ(e.kind(), HttpError::Kind::TooSlow);
            EXPECT_STREQ(e.what(), "Transfer too slow: under 1000 bytes a second for 0.6 s");
        }
        // Not before the window has passed, less 50 ms of tolerance: a slow start alone is no
        // reason to stop.
        EXPECT_GE(clock.elapsed(), 550);
        EXPECT_LT(clock.elapsed(), 3000);
        // The same floor must leave a transfer at normal speed alone.
        EXPECT_EQ(http_get(srv.url("/quick"), opt).body.size(), 300000);
    }
}

TEST(Http, HeadersAreJudgedBeforeTheBody)
{
    TestServer srv;
    pellio::testing::serve_endless(srv, "/endless", "application/octet-stream");
    srv.server().Get("/named", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("X-Name", "setup.exe");
        res.set_content("body", "application/octet-stream");
    });
    srv.redirect("/hop", "/named");
    HttpOptions opt;
    int calls = 0;
    QByteArray name;
    opt.on_response = [&](const pellio::HttpResponse& head) {
        ++calls;
        EXPECT_EQ(head.status, 200);
        // The callback gets the headers while the body is still empty, so it can judge a file name
        // or type before anything is taken in.
        EXPECT_TRUE(head.body.isEmpty());
        name = head.header("x-name");
    };
    // Once per exchange, for the final answer only.
    EXPECT_EQ(http_get(srv.url("/hop"), opt).body, "body");
    // /hop answers with a redirect of its own, which is not reported here.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(name, "setup.exe");
    // A refusal ends the exchange with the callback's own error, before the body is read.
    struct Refused : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    opt.on_response = [](const pellio::HttpResponse&) { throw Refused("not this one"); };
    RecordingDevice sink;
    EXPECT_THROW(http_download(srv.url("/endless"), opt, sink), Refused);
    // No byte may reach the device before the headers were accepted.
    EXPECT_TRUE(sink.data.isEmpty());
}

TEST(Http, BodyCapFailsOrTruncates)
{
    TestServer srv;
    pellio::testing::serve_endless(srv, "/endless", "text/plain");  // compressed: a small bomb
    pellio::testing::serve_endless(srv, "/endless.bin", "application/octet-stream");
    const std::string exact = pattern_body(1000);
    srv.serve("/exact", 200, "text/plain", exact);
    HttpOptions opt;
    opt.max_body_bytes = 1 << 20;
    // The cap counts unpacked bytes: this body is compressed on the way, and what arrives may be
    // far smaller than what it unpacks to.
    expect_http_error([&] { http_get(srv.url("/endless"), opt); }, "too large");

    expect_http_error([&] { http_get(srv.url("/endless.bin"), opt); }, "too large");

    // From here on, reaching the cap is no error: the call returns exactly the first 1048576
    // bytes.
    opt.truncate_at_cap = true;
    EXPECT_EQ(http_get(srv.url("/endless"), opt).body.size(), 1 << 20);
    EXPECT_EQ(http_get(srv.url("/endless.bin"), opt).body.size(), 1 << 20);

    // An error status ends the exchange without reading an endless body.
    srv.server().Get("/endless-404", [&](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_chunked_content_provider("application/octet-stream", [&](size_t, httplib::DataSink& sink) {
            static const std::string block(65536, 'e');
            return !srv.stopping() && sink.write(block.data(), block.size());
        });
    });
    QElapsedTimer clock;
    clock.start();
    // The message names the status, so the status ended the exchange and not a limit on size or
    // time.
    expect_http_error([&] { http_get(srv.url("/endless-404"), {}); }, "HTTP 404");
    EXPECT_LT(clock.elapsed(), 3000);

    // A body of exactly the cap is whole, not over it.
    opt.truncate_at_cap = false;
    opt.max_body_bytes = 1000;
    EXPECT_EQ(http_get(srv.url("/exact"), opt).body.toStdString(), exact);
}

TEST(Http, DownloadStreamsInBoundedChunks)
{
    TestServer srv;
    // 48 pieces of 65536 bytes and a rest of 17, so the last, short piece is tested too.
    const std::string body = pattern_body(3 * 1024 * 1024 + 17);
    srv.serve("/big.bin", 200, "application/octet-stream", body);
    srv.redirect("/get", "/big.bin");
    RecordingDevice sink;
    const auto r = http_download(srv.url("/get"), {}, sink, 64 * 1024);
    EXPECT_EQ(r.status, 200);
    // The bytes went to the device, and the response holds just the status and the headers.
    EXPECT_TRUE(r.body.isEmpty());
    EXPECT_EQ(sink.data.size(), static_cast<qsizetype>(body.size()));
    // Compared inside EXPECT_TRUE so that a failure does not print three megabytes.
    EXPECT_TRUE(sink.data.toStdString() == body);
    EXPECT_LE(sink.largest_write, 64 * 1024);

    RecordingDevice full(100000);
    expect_http_error([&] { http_download(srv.url("/big.bin"), {}, full); }, "disk full");

    HttpOptions capped;
    capped.max_body_bytes = 1 << 20;
    RecordingDevice sink2;
    expect_http_error([&] { http_download(srv.url("/big.bin"), capped, sink2); }, "too large");
    // The error comes after part of the body was written. The device may hold up to the cap by
    // then, and the caller has to discard it.
    EXPECT_LE(sink2.data.size(), 1 << 20);

    // An error page is never written to the sink.
    srv.serve("/missing", 404, "text/html", std::string("<h1>no</h1>"));
    RecordingDevice sink3;
    EXPECT_THROW(http_download(srv.url("/missing"), {}, sink3), HttpError);
    EXPECT_TRUE(sink3.data.isEmpty());
}

#ifdef Q_OS_LINUX
// A disk that fills up during a download. The kernel takes part of a write and refuses the rest, as
// it does on a full disk; the file-size limit makes it do so here without a full file system.
TEST(Http, DownloadOntoAFullDiskSaysWhy)
{
    TestServer srv;
    srv.serve("/big.bin", 200, "application/octet-stream", pattern_body(1024 * 1024));
    srv.start();
    auto message = [&](QFile& file) {
        try {
            http_download(srv.url("/big.bin"), {}, file, 64 * 1024);
        } catch (const HttpError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };

    // A device that refuses every write at once.
    QFile full(QStringLiteral("/dev/full"));
    ASSERT_TRUE(full.open(QIODevice::WriteOnly));
    // The expected text is built with strerror, so it follows the system's own wording.
    EXPECT_EQ(message(full), std::string("Cannot write the download: ") + std::strerror(ENOSPC));

    // A limit that falls inside the second chunk: that write is cut short.
    QTemporaryDir dir;
    QFile part(dir.filePath(QStringLiteral("download.part")));
    ASSERT_TRUE(part.open(QIODevice::WriteOnly));
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Must come before the limit is set: by default this signal ends the process, and when ignored
    // it lets the write fail with EFBIG instead.
    const auto saved_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Lies between 65536 and 131072, so the first chunk fits and the second has room for 34464
    // bytes. Only the soft limit is lowered, which lets the process raise it again afterwards.
    small.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit applies to the whole process, so the message is kept and checked after the old
    // limit and signal handler are back.
    const std::string cut = message(part);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, saved_handler);
    EXPECT_EQ(cut, std::string("Cannot write the download: ") + std::strerror(EFBIG));
    // The first chunk and the part of the second that still fitted: 65536 + 34464.
    EXPECT_EQ(part.size(), 100000);
}
#endif

TEST(Http, WorksOnAWorkerThreadWithoutEventLoop)
{
    TestServer srv;
    srv.serve("/info", 200, "application/json", std::string("{\"v\":1}"));
    const std::string body = pattern_body(300000);
    srv.serve("/file", 200, "application/octet-stream", body);
    srv.redirect("/go", "/file");
    srv.start();
    QString got;
    QByteArray file;
    std::string error;
    // A plain std::thread has no running Qt event loop, so the calls must do their own waiting.
    // The results go into locals that are read after join(), which keeps the two threads from
    // touching them at once.
    std::thread worker([&] {
        try {
            got = QString::fromUtf8(http_get(srv.url("/info"), {}).body);
            QBuffer buffer(&file);
            buffer.open(QIODevice::WriteOnly);
            http_download(srv.url("/go"), {}, buffer, 8192);
            // Comes last because its exception leaves the try block. Had an earlier request
            // failed, the message would not be this 404 or the file would not match.
            http_get(srv.url("/nothing"), {});
        } catch (const HttpError& e) {
            error = e.what();
        }
    });
    worker.join();
    EXPECT_EQ(got, "{\"v\":1}");
    EXPECT_TRUE(file.toStdString() == body);
    EXPECT_EQ(error, "HTTP 404");
}

TEST(Http, UiThreadWaitKeepsTimersRunning)
{
    // The window keeps painting while a request waits on the UI thread.
    TestServer srv;
    srv.server().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        srv.hold(std::chrono::milliseconds(400));
        res.set_content("done", "text/plain");
    });
    QObject context;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &context, [&] { ++ticks; });
    timer.start(50);
    EXPECT_EQ(http_get(srv.url("/slow"), {}).body, "done");
    // A 50 ms timer can fire about eight times in the 400 ms. Asking for three leaves room for a
    // busy machine, while a wait that blocked the thread would give none.
    EXPECT_GE(ticks, 3);
}

namespace {

// `raw` compressed with zlib: window_bits 31 makes gzip, 15 a zlib stream, -15 bare deflate.
std::string squeeze(const std::string& raw, int window_bits)
{
    z_stream s{};
    EXPECT_EQ(deflateInit2(&s, 9, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives the largest size the result can have, so one deflate call with Z_FINISH
    // completes the stream and no loop is needed.
    std::string out(deflateBound(&s, raw.size()), '\0');
    // zlib declares its input pointer without const but does not write through it, so the cast
    // leaves `raw` unchanged.
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    s.avail_in = static_cast<uInt>(raw.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    // Cuts the buffer from the upper bound to the bytes really produced.
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

// Feeds `body` in `step`-byte slices and returns what came out, largest piece in `largest`.
std::string decode(BodyDecoder& d, const std::string& body, size_t step, qint64* largest = nullptr)
{
    std::string got;
    // `step` must not be 0, or the loop would not advance. substr shortens the last slice by
    // itself.
    for (size_t at = 0; at < body.size(); at += step) {
        d.feed(QByteArray::fromStdString(body.substr(at, step)), [&](const char* p, qint64 n) {
            got.append(p, static_cast<size_t>(n));
            if (largest != nullptr) {
                *largest = std::max(*largest, n);
            }
            // True asks for more; false would end the unpacking, as a later test does.
            return true;
        });
    }
    // Until now a stream that stopped too early looks like one still arriving. finish() is where
    // the missing end is noticed.
    d.finish();
    return got;
}

}  // namespace

TEST(BodyDecoder, UndoesEachEncodingWhateverTheSlices)
{
    // Letters that vary followed by a long run of one letter, so a small input slice can unpack to
    // far more than one output piece.
    const std::string raw = pattern_body(300000) + std::string(200000, 'z');
    const struct {
        const char* encoding;
        std::string body;
    } cases[] = {
        {"", raw},
        {"identity", raw},
        {"gzip", squeeze(raw, 31)},
        {"X-GZIP", squeeze(raw, 31)},
        {"deflate", squeeze(raw, 15)},
        {"deflate", squeeze(raw, -15)},  // without the zlib wrapper
        {"gzip", squeeze(raw.substr(0, 1000), 31) + squeeze(raw.substr(1000), 31)},  // two members
        {"gzip", squeeze(raw, 31) + std::string(64, '\0')},  // padding after the stream
    };
    for (const auto& c : cases) {
        // Slices of one byte split the header, the data and the checksum at every possible place;
        // the last size feeds the body in one go.
        for (const size_t step : {size_t{1}, size_t{7}, size_t{65536}, c.body.size()}) {
            SCOPED_TRACE(std::string(c.encoding) + " in slices of " + std::to_string(step));
            // A decoder keeps its state between slices, so each run needs a new one. The second
            // argument bounds the pieces handed out.
            BodyDecoder d(c.encoding, 4096);
            qint64 largest = 0;
            EXPECT_TRUE(decode(d, c.body, step, &largest) == raw);
            EXPECT_LE(largest, 4096);
        }
    }
}

TEST(BodyDecoder, RefusesWhatItCannotUndo)
{
    // An unknown encoding and a stack of two are refused on construction, before any data is fed.
    EXPECT_THROW(BodyDecoder("br"), BodyDecoder::Error);
    EXPECT_THROW(BodyDecoder("gzip, gzip"), BodyDecoder::Error);

    const std::string gz = squeeze(pattern_body(5000), 31);
    BodyDecoder cut("gzip");
    // Half a stream is correct as far as it goes; it is an error because its end is missing.
    EXPECT_THROW(decode(cut, gz.substr(0, gz.size() / 2), 100), BodyDecoder::Error);

    std::string corrupt = gz;
    // The gzip header written here takes ten bytes, so the flipped ones lie behind it, in the
    // compressed data.
    for (size_t i = 20; i < 60; ++i) {
        corrupt[i] = static_cast<char>(~corrupt[i]);
    }
    BodyDecoder bad("gzip");
    EXPECT_THROW(decode(bad, corrupt, 100), BodyDecoder::Error);
}

TEST(BodyDecoder, StopsUnpackingWhenTheReceiverHasEnough)
{
    // 100 MB of one letter squeezes to about 100 KB; the receiver stops after the first piece.
    const std::string bomb = squeeze(std::string(100 * 1024 * 1024, 'x'), 31);
    BodyDecoder d("gzip", 65536);
    qint64 seen = 0;
    // feed() returns false when the receiver declined more, which tells the caller to stop
    // sending.
    EXPECT_FALSE(d.feed(QByteArray::fromStdString(bomb), [&](const char*, qint64 n) {
        seen += n;
        return false;
    }));
    // Exactly one piece: the rest of the 100 MB was not handed out after the receiver's false.
    EXPECT_EQ(seen, 65536);
}

TEST(Http, CompressedBodiesAreCappedAfterUnpackingAndOddEncodingsRefused)
{
    TestServer srv;
    const std::string page = pattern_body(200000);
    const std::string bomb = squeeze(std::string(64 * 1024 * 1024, 'x'), 31);
    for (const auto& [path, encoding, body] :
         {std::tuple{"/page", "gzip", squeeze(page, 31)}, std::tuple{"/bomb", "gzip", bomb},
          std::tuple{"/brotli", "br", std::string("....")}}) {
        // Copies the encoding and the body, because the handler runs after the loop's values are
        // gone.
        srv.server().Get(path, [encoding, body](const httplib::Request& req, httplib::Response& res) {
            // Sends back what the client asked for, so the test can read it from the response.
            res.set_header("X-Asked", req.get_header_value("Accept-Encoding"));
            res.set_header("Content-Encoding", encoding);
            res.set_content(body, "application/octet-stream");
        });
    }
    const auto r = http_get(srv.url("/page"), {});
    EXPECT_TRUE(r.body.toStdString() == page);
    // The request offers just encodings the decoder can undo, so a server that respects it does
    // not send brotli.
    EXPECT_EQ(r.header("X-Asked"), "gzip, deflate");

    HttpOptions capped;
    capped.max_body_bytes = 1 << 20;
    // Packed, the 64 MiB take roughly 64 KB, far below the cap of 1 MiB. A cap on received bytes
    // would let them through.
    expect_http_error([&] { http_get(srv.url("/bomb"), capped); }, "too large");
    capped.truncate_at_cap = true;
    EXPECT_EQ(http_get(srv.url("/bomb"), capped).body.size(), 1 << 20);
    // Refused by the name of the encoding, which the message repeats.
    expect_http_error([&] { http_get(srv.url("/brotli"), {}); }, "Unsupported content encoding: br");
}
