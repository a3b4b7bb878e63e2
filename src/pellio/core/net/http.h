#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

namespace pellio {

// A failed HTTP exchange: no connection, time-out, refused certificate, a status outside 200-299,
// a body over its cap, a refused redirect. what() is a short English text.
class HttpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    HttpError(const std::string& what, int status) : std::runtime_error(what), _status(status) {}
    // The final HTTP status when the failure is one, else 0.
    int status() const { return _status; }

private:
    int _status = 0;
};

struct HttpOptions {
    QList<std::pair<QByteArray, QByteArray>> headers;
    int timeout_ms = 5000;       // for connecting and for each wait for data
    int deadline_ms = 0;         // for the whole exchange, redirects included; 0: none
    qint64 max_body_bytes = -1;  // -1: no cap
    // What a body over the cap means: false, a failure; true, the first max_body_bytes are the
    // answer (http_get only; for pages whose interesting part is near the top).
    bool truncate_at_cap = false;
    int max_redirects = 10;
    // Called before a redirect is followed; throwing refuses it and the message becomes the error.
    std::function<void(const QUrl& from, const QUrl& to)> on_redirect;
};

struct HttpResponse {
    int status = 0;
    QUrl final_url;
    QByteArray body;  // empty for http_download
    QList<std::pair<QByteArray, QByteArray>> headers;
    // The value of a response header (case-insensitive name), or an empty array.
    QByteArray header(const QByteArray& name) const;
};

// Both block the calling thread until the exchange ends. On the UI thread they wait in a local
// event loop that excludes user input (the window repaints, takes no clicks or keys); a worker
// thread (std::thread, no event loop of its own) can call them as well: each call owns its
// manager and loop. Every request is sent without cookies.

// GET into memory. Only http and https URLs are requested; certificates are always verified and
// an HTTPS-to-HTTP redirect is refused. Throws HttpError.
HttpResponse http_get(const QString& url, const HttpOptions& options);

// GET streamed into `sink` in chunks of at most `chunk_size` bytes; the body is never held whole.
// Throws HttpError; what was written before a failure stays in the sink.
HttpResponse http_download(const QString& url, const HttpOptions& options, QIODevice& sink,
                           qint64 chunk_size = 262144);

}  // namespace pellio
