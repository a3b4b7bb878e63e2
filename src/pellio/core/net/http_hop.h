#pragma once

// One request of the HTTP helper, without following redirects: for http.cpp alone.
#include "pellio/core/net/http.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <exception>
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

// Whether the calling thread's HttpCancelScope was told to stop; whether it has one at all.
bool cancel_requested();
bool cancel_scope_open();

// One request. Waits in a local event loop that takes no user input, so a window on this thread
// repaints but cannot be used meanwhile. Throws HttpError (or what on_response threw) for every
// end but an answer or a redirect.
HopResult one_hop(QNetworkAccessManager& nam, const QUrl& url, const HttpOptions& options, QIODevice* sink,
                  qint64 chunk_size, const QDeadlineTimer& deadline);

}  // namespace pellio::http_detail
