#pragma once

// One request of the HTTP helper, without following redirects: for http.cpp alone.
#include "pellio/core/net/http.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <exception>
#include <memory>
#include <string>

class QNetworkAccessManager;

namespace pellio::http_detail {

// Why we stopped a reply ourselves.
enum class Stop {
    None,
    Cancelled,
    Deadline,
    TooLarge,
    TooSlow,
    Truncated,
    Redirect,
    BadStatus,
    WriteFailed,
    Refused,
    BadBody
};

struct HopResult {
    Stop stop = Stop::None;
    int status = 0;
    QByteArray location;
    HttpResponse response;
    std::exception_ptr refusal;  // what on_response threw
    std::string bad_body;        // why the body could not be decoded
};

// The manager of one exchange. One whose answer was cut short is not destroyed with the exchange:
// Qt's destructor waits up to 5 s for the manager's network thread, which may still be reading what
// a server floods it with (headers without end), and a deadline must hold whatever the server does.
// It is put aside, and deleted by a later exchange on the same thread, long after.
class ExchangeManager {
public:
    ExchangeManager();
    ~ExchangeManager();
    ExchangeManager(const ExchangeManager&) = delete;
    ExchangeManager& operator=(const ExchangeManager&) = delete;

    QNetworkAccessManager& get() { return *_nam; }
    // The last request was stopped by us before Qt had read all of it.
    void mark_cut() { _cut = true; }

private:
    std::unique_ptr<QNetworkAccessManager> _nam;
    bool _cut = false;
};

// Whether the calling thread's HttpCancelScope was told to stop; whether it has one at all.
bool cancel_requested();
bool cancel_scope_open();

// One request. Waits in a local event loop that takes no user input, so a window on this thread
// repaints but cannot be used meanwhile. Throws HttpError (or what on_response threw) for every
// end but an answer or a redirect.
HopResult one_hop(ExchangeManager& nam, const QUrl& url, const HttpOptions& options, QIODevice* sink,
                  qint64 chunk_size, const QDeadlineTimer& deadline);

}  // namespace pellio::http_detail
