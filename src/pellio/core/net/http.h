#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QUrl>
#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

namespace pellio {

// A failed HTTP exchange: no connection, time-out, refused certificate, a status outside 200-299,
// a body over its cap, a refused redirect. what() is a short English text.
class HttpError : public std::runtime_error {
public:
    // The bounds of HttpOptions that can end an exchange, so that a caller can word them; and the
    // failures that tell a dead address (no such host, connection refused) or a refused certificate.
    enum class Kind { Other, Deadline, TooLarge, TooSlow, Unreachable, Tls };

    using std::runtime_error::runtime_error;
    HttpError(const std::string& what, int status) : std::runtime_error(what), _status(status) {}
    HttpError(const std::string& what, Kind kind) : std::runtime_error(what), _kind(kind) {}
    // The final HTTP status when the failure is one, else 0.
    int status() const { return _status; }
    Kind kind() const { return _kind; }

private:
    int _status = 0;
    Kind _kind = Kind::Other;
};

struct HttpResponse;

struct HttpOptions {
    // HEAD asks for the status and headers alone; a redirect keeps the method.
    enum class Method { Get, Head };
    Method method = Method::Get;
    QList<std::pair<QByteArray, QByteArray>> headers;
    int timeout_ms = 5000;       // for connecting and for each wait for data
    int deadline_ms = 0;         // for the whole exchange, redirects included; 0: none
    qint64 max_body_bytes = -1;  // -1: no cap
    // What a body over the cap means: false, a failure; true, the first max_body_bytes are the
    // answer (http_get only; for pages whose interesting part is near the top).
    bool truncate_at_cap = false;
    // Slowest average transfer tolerated: fewer than min_bytes_per_s bytes a second over any
    // rate_window_ms stretch of one answer ends it (Kind::TooSlow). 0: no floor.
    qint64 min_bytes_per_s = 0;
    int rate_window_ms = 30000;
    int max_redirects = 10;
    // Called before a redirect is followed; throwing refuses it and the message becomes the error.
    // Every http(s) hop reaches it, HTTPS to HTTP included: the caller knows what a hop may be.
    std::function<void(const QUrl& from, const QUrl& to)> on_redirect;
    // Called once the final answer's status (a success) and headers are in, before any of its body
    // is read; throwing ends the exchange with that error. The response has no body yet.
    std::function<void(const HttpResponse& head)> on_response;
};

struct HttpResponse {
    int status = 0;
    QUrl final_url;
    QByteArray body;  // empty for http_download
    QList<std::pair<QByteArray, QByteArray>> headers;
    // The redirects followed on the way to final_url: each hop's address and its status.
    struct Hop {
        QUrl url;
        int status = 0;
    };
    QList<Hop> redirects;
    // The value of a response header (case-insensitive name), or an empty array.
    QByteArray header(const QByteArray& name) const;
};

// Ends every exchange of the calling thread, while the scope lives, once `*flag` is set from any
// thread: the wait is left within about 20 ms and the call throws HttpError("Cancelled"). A worker
// that must not outlive the program opens one, so the program can stop it and join it at exit.
class HttpCancelScope {
public:
    explicit HttpCancelScope(const std::atomic<bool>* flag);
    ~HttpCancelScope();
    HttpCancelScope(const HttpCancelScope&) = delete;
    HttpCancelScope& operator=(const HttpCancelScope&) = delete;

private:
    const std::atomic<bool>* _previous;
};

// Both block the calling thread until the exchange ends. On the UI thread they wait in a local
// event loop that excludes user input (the window repaints, takes no clicks or keys); a worker
// thread (std::thread, no event loop of its own) can call them as well: each call owns its
// manager and loop. Every request is sent without cookies.

// GET into memory. Only http and https URLs are requested, on every hop; certificates are always
// verified. Throws HttpError, or what on_response threw.
HttpResponse http_get(const QString& url, const HttpOptions& options);

// GET streamed into `sink` in chunks of at most `chunk_size` bytes; the body is never held whole.
// Throws HttpError; what was written before a failure stays in the sink.
HttpResponse http_download(const QString& url, const HttpOptions& options, QIODevice& sink,
                           qint64 chunk_size = 262144);

}  // namespace pellio
