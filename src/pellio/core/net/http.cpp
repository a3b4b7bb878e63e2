/*
 * Runs a GET as a chain of single hops. Both entry points go through one loop, which checks the
 * address, sends a hop, and either returns its answer or checks the redirect target and goes round
 * again. The hops share one manager and one deadline. The cancel flag is kept per thread: a scope
 * sets it, and both this loop and the wait inside a hop read it.
 */
#include "pellio/core/net/http.h"

#include "pellio/core/net/http_hop.h"

#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <algorithm>

namespace pellio {

// When a header occurs more than once, the first one wins.
QByteArray HttpResponse::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

namespace {

// The cancel flag of the calling thread's HttpCancelScope, if any.
thread_local const std::atomic<bool>* t_cancel = nullptr;

}  // namespace

namespace http_detail {

bool cancel_requested()
{
    return t_cancel != nullptr && t_cancel->load();
}

bool cancel_scope_open()
{
    return t_cancel != nullptr;
}

}  // namespace http_detail

namespace {

using http_detail::cancel_requested;
using http_detail::HopResult;
using http_detail::one_hop;
using http_detail::Stop;

bool is_http_scheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Only http(s) URLs with a host ever reach Qt: no file:, data:, qrc: or anything else it knows.
void check_requestable(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty()) {
        throw HttpError("Invalid URL");
    }
    if (!is_http_scheme(url)) {
        throw HttpError("Only http(s) URLs are allowed");
    }
}

// A null `sink` collects the body in memory, and `chunk_size` then has no effect.
HttpResponse run(const QString& url_text, const HttpOptions& options, QIODevice* sink, qint64 chunk_size)
{
    QUrl url(url_text);
    check_requestable(url);
    // Started once, before the loop: with 10000 ms, a first hop of 4 s leaves 6 s for the rest.
    const QDeadlineTimer deadline = options.deadline_ms > 0 ? QDeadlineTimer(options.deadline_ms)
                                                            : QDeadlineTimer(QDeadlineTimer::Forever);
    // A manager per exchange: it belongs to the calling thread, so a worker thread without an
    // event loop of its own can use this as well as the UI thread.
    http_detail::ExchangeManager nam;
    nam.get().setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    int redirects = 0;
    QList<HttpResponse::Hop> hops;
    for (;;) {
        if (cancel_requested()) {
            throw HttpError("Cancelled");
        }
        if (deadline.hasExpired()) {
            throw HttpError("Timed out", HttpError::Kind::Deadline);
        }
        HopResult hop = one_hop(nam, url, options, sink, chunk_size, deadline);
        if (hop.stop != Stop::Redirect) {
            hop.response.redirects = std::move(hops);
            return std::move(hop.response);
        }
        if (hop.location.isEmpty()) {
            throw HttpError("HTTP " + std::to_string(hop.status) + " without a Location", hop.status);
        }
        // Counted before the test, so a limit of 10 follows ten redirects and throws on the
        // eleventh; 0 refuses the first.
        if (++redirects > options.max_redirects) {
            throw HttpError("Too many redirects");
        }
        // A relative Location is resolved against the hop that sent it: "/b" keeps the scheme and
        // host of `url`.
        const QUrl next = url.resolved(QUrl(QString::fromUtf8(hop.location)));
        if (!next.isValid() || !is_http_scheme(next) || next.host().isEmpty()) {
            throw HttpError("Redirect to a non-HTTP URL refused");
        }
        if (options.on_redirect) {
            try {
                options.on_redirect(url, next);
            } catch (const HttpError&) {
                // Rethrown as it is, to keep its kind and status; the handler below would reduce
                // it to its text.
                throw;
            } catch (const std::exception& e) {
                throw HttpError(e.what());
            }
        }
        hops.append({url, hop.status});
        url = next;
    }
}

}  // namespace

// Only the pointer is kept, so the flag must outlive the scope. Remembering the previous one lets
// scopes nest.
HttpCancelScope::HttpCancelScope(const std::atomic<bool>* flag) : _previous(t_cancel)
{
    t_cancel = flag;
}

HttpCancelScope::~HttpCancelScope()
{
    t_cancel = _previous;
}

HttpResponse http_get(const QString& url, const HttpOptions& options)
{
    return run(url, options, nullptr, 0);
}

HttpResponse http_download(const QString& url, const HttpOptions& options, QIODevice& sink, qint64 chunk_size)
{
    // At least 1, since a chunk of 0 would make each read come back empty and leave the body
    // unread.
    return run(url, options, &sink, std::max<qint64>(1, chunk_size));
}

}  // namespace pellio
