#include "pellio/core/net/http.h"

#include "pellio/core/foundation/device_write.h"
#include "pellio/core/net/body_decoder.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <exception>
#include <memory>
#include <optional>

namespace pellio {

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

bool cancel_requested()
{
    return t_cancel != nullptr && t_cancel->load();
}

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

// "30 s", "1.5 s".
std::string seconds_text(int ms)
{
    return QString::number(ms / 1000.0, 'g', 4).toStdString() + " s";
}

bool is_redirect_status(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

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

// Keeps the amount received at moments of the last window, to tell the average rate over it.
class RateWindow {
public:
    RateWindow(qint64 window_ms) : _window_ms(window_ms) { _clock.start(); }

    // Records the total received now; true when a whole window has passed with fewer than
    // `min_bytes_per_s` bytes a second on average.
    bool too_slow(qint64 received, qint64 min_bytes_per_s)
    {
        const qint64 now = _clock.elapsed();
        _samples.emplace_back(now, received);
        // The front stays the newest sample that is at least a window old.
        while (_samples.size() > 1 && _samples[1].first <= now - _window_ms) {
            _samples.pop_front();
        }
        const auto [then, bytes_then] = _samples.front();
        const qint64 span = now - then;
        return span >= _window_ms && (received - bytes_then) * 1000 < min_bytes_per_s * span;
    }

private:
    qint64 _window_ms;
    QElapsedTimer _clock;
    std::deque<std::pair<qint64, qint64>> _samples{{0, 0}};
};

// One request without following redirects. Waits in a local event loop that takes no user input,
// so a window on this thread repaints but cannot be used meanwhile.
HopResult one_hop(QNetworkAccessManager& nam, const QUrl& url, const HttpOptions& options, QIODevice* sink,
                  qint64 chunk_size, const QDeadlineTimer& deadline)
{
    QNetworkRequest request(url);
    for (const auto& [name, value] : options.headers) {
        request.setRawHeader(name, value);
    }
    // Asking for compression ourselves keeps Qt from unpacking the body on its network thread,
    // where a small answer can unpack to any size before our cap sees a byte of it.
    if (!request.hasRawHeader("Accept-Encoding")) {
        request.setRawHeader("Accept-Encoding", BodyDecoder::accepted());
    }
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    if (options.timeout_ms > 0) {
        request.setTransferTimeout(options.timeout_ms);  // restarted by every arrival of data
    }
    if (QSslSocket::supportsSsl()) {
        QSslConfiguration ssl = request.sslConfiguration();
        ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
        request.setSslConfiguration(ssl);
    }

    HopResult result;
    std::unique_ptr<QNetworkReply> reply(nam.get(request));
    // A bounded buffer also for the in-memory GET: without one, a sender faster than we read
    // keeps Qt's network thread busy filling an unbounded buffer and nothing reaches us.
    reply->setReadBufferSize(sink != nullptr ? chunk_size : 256 * 1024);
    QEventLoop loop;
    bool done = false;
    bool status_known = false;
    qint64 received = 0;
    QByteArray& body = result.response.body;
    std::optional<BodyDecoder> decoder;

    // Leaves the wait; the reply is deleted on the way out, which tells Qt's network thread to
    // drop the request. (Aborting instead makes Qt report an error twice when an error status
    // arrives meanwhile.)
    const auto halt = [&](Stop why) {
        if (result.stop == Stop::None) {
            result.stop = why;
        }
        done = true;
        loop.quit();
    };
    // True once the status is known and is a success, so the body may be read.
    const auto status_ok = [&]() {
        if (!status_known) {
            const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (!code.isValid()) {
                return false;
            }
            status_known = true;
            result.status = code.toInt();
            if (is_redirect_status(result.status)) {
                result.location = reply->rawHeader("Location");
                halt(Stop::Redirect);
            } else if (result.status < 200 || result.status > 299) {
                halt(Stop::BadStatus);
            } else {
                try {
                    decoder.emplace(reply->rawHeader("Content-Encoding"),
                                    sink != nullptr ? chunk_size : 64 * 1024);
                } catch (const BodyDecoder::Error& e) {
                    result.bad_body = e.what();
                    halt(Stop::BadBody);
                }
            }
            if (result.stop == Stop::None && options.on_response) {
                HttpResponse head;
                head.status = result.status;
                head.final_url = url;
                for (const auto& pair : reply->rawHeaderPairs()) {
                    head.headers.append(pair);
                }
                try {
                    options.on_response(head);
                } catch (...) {
                    result.refusal = std::current_exception();
                    halt(Stop::Refused);
                }
            }
        }
        return result.stop == Stop::None;
    };
    const auto drain = [&]() {
        if (result.stop != Stop::None || !status_ok()) {
            return;
        }
        // Takes one decoded piece; false once the exchange is stopped.
        const auto take = [&](const char* data, qint64 size) {
            qint64 keep = size;
            const bool over = options.max_body_bytes >= 0 && received + keep > options.max_body_bytes;
            if (over) {
                if (!options.truncate_at_cap || sink != nullptr) {
                    halt(Stop::TooLarge);
                    return false;
                }
                keep = options.max_body_bytes - received;
            }
            if (sink != nullptr) {
                if (!write_all(*sink, data, keep)) {
                    halt(Stop::WriteFailed);
                    return false;
                }
            } else {
                body.append(data, keep);
            }
            received += keep;
            if (over) {
                halt(Stop::Truncated);
                return false;
            }
            return true;
        };
        while (result.stop == Stop::None && reply->bytesAvailable() > 0) {
            qint64 want = reply->bytesAvailable();
            if (sink != nullptr) {
                want = std::min(want, chunk_size);
            }
            const QByteArray data = reply->read(want);
            if (data.isEmpty()) {
                break;
            }
            try {
                if (!decoder->feed(data, take)) {
                    return;
                }
            } catch (const BodyDecoder::Error& e) {
                result.bad_body = e.what();
                halt(Stop::BadBody);
                return;
            }
        }
    };

    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&]() { status_ok(); });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, drain);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, [&]() {
        done = true;
        loop.quit();
    });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&]() { halt(Stop::Deadline); });
    if (!deadline.isForever()) {
        timer.start(std::max<qint64>(0, deadline.remainingTime()));
    }
    // The rate is looked at ten times a window (at most once a second); bytes still in Qt's
    // buffer are counted once read, which a bounded buffer keeps close behind.
    QTimer rate_timer;
    std::optional<RateWindow> rate;
    if (options.min_bytes_per_s > 0 && options.rate_window_ms > 0) {
        rate.emplace(options.rate_window_ms);
        QObject::connect(&rate_timer, &QTimer::timeout, &loop, [&]() {
            drain();
            if (!done && rate->too_slow(received, options.min_bytes_per_s)) {
                halt(Stop::TooSlow);
            }
        });
        rate_timer.start(std::clamp(options.rate_window_ms / 10, 10, 1000));
    }

    // A cancel request comes from another thread; looked at often enough to end the wait quickly.
    QTimer cancel_timer;
    if (t_cancel != nullptr) {
        QObject::connect(&cancel_timer, &QTimer::timeout, &loop, [&]() {
            if (cancel_requested()) {
                halt(Stop::Cancelled);
            }
        });
        cancel_timer.start(20);
        if (cancel_requested()) {
            halt(Stop::Cancelled);
        }
    }

    // quit() before exec() would be lost, hence the flag.
    if (!done && !reply->isFinished()) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    timer.stop();
    rate_timer.stop();
    cancel_timer.stop();
    if (result.stop == Stop::None) {
        drain();  // also settles the status of an answer without body
    }

    switch (result.stop) {
        case Stop::Cancelled:
            throw HttpError("Cancelled");
        case Stop::Deadline:
            throw HttpError("Timed out", HttpError::Kind::Deadline);
        case Stop::TooLarge:
            throw HttpError("Response body too large", HttpError::Kind::TooLarge);
        case Stop::TooSlow:
            throw HttpError("Transfer too slow: under " + std::to_string(options.min_bytes_per_s) +
                                " bytes a second for " + seconds_text(options.rate_window_ms),
                            HttpError::Kind::TooSlow);
        case Stop::Refused:
            std::rethrow_exception(result.refusal);
        case Stop::WriteFailed:
            throw HttpError("Cannot write the download: " + write_failure(*sink).toStdString());
        case Stop::BadStatus:
            throw HttpError("HTTP " + std::to_string(result.status), result.status);
        case Stop::BadBody:
            throw HttpError(result.bad_body);
        case Stop::Redirect:
            return result;
        case Stop::Truncated:
        case Stop::None:
            break;
    }
    if (result.stop == Stop::None && reply->error() != QNetworkReply::NoError) {
        const auto error = reply->error();
        if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
            // Only the transfer time-out cancels a reply that we did not stop ourselves.
            throw HttpError("Timed out");
        }
        throw HttpError(reply->errorString().toStdString());
    }
    if (!status_known) {
        throw HttpError("No HTTP status");
    }
    if (result.stop == Stop::None && decoder) {
        try {
            decoder->finish();
        } catch (const BodyDecoder::Error& e) {
            throw HttpError(e.what());
        }
    }
    result.response.status = result.status;
    result.response.final_url = url;
    for (const auto& pair : reply->rawHeaderPairs()) {
        result.response.headers.append(pair);
    }
    return result;
}

HttpResponse run(const QString& url_text, const HttpOptions& options, QIODevice* sink, qint64 chunk_size)
{
    QUrl url(url_text);
    check_requestable(url);
    const QDeadlineTimer deadline = options.deadline_ms > 0 ? QDeadlineTimer(options.deadline_ms)
                                                            : QDeadlineTimer(QDeadlineTimer::Forever);
    // A manager per exchange: it belongs to the calling thread, so a worker thread without an
    // event loop of its own can use this as well as the UI thread.
    QNetworkAccessManager nam;
    nam.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    int redirects = 0;
    for (;;) {
        if (cancel_requested()) {
            throw HttpError("Cancelled");
        }
        if (deadline.hasExpired()) {
            throw HttpError("Timed out", HttpError::Kind::Deadline);
        }
        HopResult hop = one_hop(nam, url, options, sink, chunk_size, deadline);
        if (hop.stop != Stop::Redirect) {
            return std::move(hop.response);
        }
        if (hop.location.isEmpty()) {
            throw HttpError("HTTP " + std::to_string(hop.status) + " without a Location", hop.status);
        }
        if (++redirects > options.max_redirects) {
            throw HttpError("Too many redirects");
        }
        const QUrl next = url.resolved(QUrl(QString::fromUtf8(hop.location)));
        if (!next.isValid() || !is_http_scheme(next) || next.host().isEmpty()) {
            throw HttpError("Redirect to a non-HTTP URL refused");
        }
        if (options.on_redirect) {
            try {
                options.on_redirect(url, next);
            } catch (const HttpError&) {
                throw;
            } catch (const std::exception& e) {
                throw HttpError(e.what());
            }
        }
        url = next;
    }
}

}  // namespace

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
    return run(url, options, &sink, std::max<qint64>(1, chunk_size));
}

}  // namespace pellio
