#pragma once

// HTTP(S) servers on 127.0.0.1 for network tests.
//
//   TestServer srv;                       // or TestServer srv(TestServer::Tls::SelfSigned);
//   srv.serve("/favicon.ico", 200, "image/x-icon", bytes);
//   srv.server().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
//       srv.hold(std::chrono::seconds(30));   // returns early once the server stops
//       res.set_content("late", "text/plain");
//   });
//   srv.start();                          // register handlers first; url() also starts it
//   http_get(srv.url("/favicon.ico"), ...);
//   EXPECT_EQ(srv.request_count(), 1);
//
// Text types (text/*, JSON, XML, SVG) are gzip-compressed for a client that accepts it, as Qt
// does, and compression holds small writes back: stream slow bodies as another type.
// Keep-alive is off, so stopping never waits for an idle client connection. The destructor stops
// the server and joins its thread; handlers that wait should use hold() so that it can.

#include <httplib.h>

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pellio::testing {

struct RecordedRequest {
    std::string method;
    std::string path;
    httplib::Headers headers;  // names as sent; use header() for a case-insensitive look-up

    // The first value of a header, or an empty text.
    std::string header(const std::string& name) const;
};

class TestServer {
public:
    enum class Tls {
        None,
        // A certificate generated for this run, valid for 127.0.0.1 and localhost but signed by
        // nobody the client trusts.
        SelfSigned,
    };

    explicit TestServer(Tls tls = Tls::None);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // Register handlers here before start().
    httplib::Server& server() { return *_server; }

    // Answers GET `path` with this status, Content-Type (none when empty) and body.
    void serve(const std::string& path, int status, const std::string& content_type, const std::string& body);
    void serve(const std::string& path, int status, const std::string& content_type, const QByteArray& body);
    // Answers GET `path` with a redirect to `location` (absolute or relative as given).
    void redirect(const std::string& path, const std::string& location, int status = 302);

    // Binds an ephemeral port on 127.0.0.1 and serves in a background thread.
    void start();
    void stop();

    int port();
    // "http://127.0.0.1:<port>" or "https://..."; starts the server when needed.
    QString base_url();
    QString url(const QString& path);

    int request_count() const;
    std::vector<RecordedRequest> requests() const;
    // Requests made to this path, in arrival order.
    int request_count(const std::string& path) const;

    // Sleeps up to `max` but returns as soon as the server is stopping. For handlers that must
    // not answer.
    void hold(std::chrono::milliseconds max);
    bool stopping() const { return _stopping.load(); }

    // PEM of the generated certificate (empty without TLS), for tests that want to trust it.
    QByteArray certificate_pem() const { return _cert_pem; }

private:
    std::unique_ptr<httplib::Server> _server;
    std::thread _thread;
    int _port = 0;
    bool _tls = false;
    bool _started = false;
    std::atomic<bool> _stopping{false};
    QByteArray _cert_pem;
    mutable std::mutex _mutex;
    std::vector<RecordedRequest> _requests;
};

// A content provider for an endless body: writes `chunk` bytes again and again until the client
// goes away or the server stops.
void serve_endless(TestServer& srv, const std::string& path, const std::string& content_type,
                   size_t chunk = size_t{64} * 1024);

}  // namespace pellio::testing
