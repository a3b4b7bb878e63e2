#include "pellio/core/net/http_hop.h"

#include "pellio/core/foundation/device_write.h"
#include "pellio/core/net/body_decoder.h"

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
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>
#include <vector>

namespace pellio::http_detail {

namespace {

// "30 s", "1.5 s".
std::string seconds_text(int ms)
{
    return QString::number(ms / 1000.0, 'g', 4).toStdString() + " s";
}

bool is_redirect_status(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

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

// What a network failure tells of the address: gone (no host, nobody listening), or a refused
// certificate; anything else may pass.
HttpError::Kind failure_kind(QNetworkReply::NetworkError error)
{
    switch (error) {
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::ConnectionRefusedError:
            return HttpError::Kind::Unreachable;
        case QNetworkReply::SslHandshakeFailedError:
            return HttpError::Kind::Tls;
        default:
            return HttpError::Kind::Other;
    }
}

// The request of one hop: our headers, redirects and cookies left to us, the network always asked.
QNetworkRequest hop_request(const QUrl& url, const HttpOptions& options)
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
    return request;
}

// One request without following redirects. Waits in a local event loop that takes no user input,
// so a window on this thread repaints but cannot be used meanwhile.
class Hop {
public:
    Hop(QNetworkAccessManager& nam, const QUrl& url, const HttpOptions& options, QIODevice* sink,
        qint64 chunk_size)
        : _url(url),
          _options(options),
          _sink(sink),
          _chunk_size(chunk_size),
          _reply(options.method == HttpOptions::Method::Head ? nam.head(hop_request(url, options))
                                                             : nam.get(hop_request(url, options)))
    {
        // A bounded buffer also for the in-memory GET: without one, a sender faster than we read
        // keeps Qt's network thread busy filling an unbounded buffer and nothing reaches us.
        _reply->setReadBufferSize(sink != nullptr ? chunk_size : 256 * 1024);
    }

    HopResult run(const QDeadlineTimer& deadline)
    {
        wait(deadline);
        if (_result.stop == Stop::None) {
            drain();  // also settles the status of an answer without body
        }
        throw_for_stop();
        if (_result.stop == Stop::Redirect) {
            return std::move(_result);
        }
        return complete();
    }

    // Whether the request ended by time (our deadline, a cancel, a trickle, or Qt's own transfer
    // time-out): Qt's network thread may then still be reading it, headers without end included.
    // The other stops come after the headers were read, and a deleted reply ends its body.
    bool cut() const
    {
        const auto error = _reply->error();
        return _result.stop == Stop::Deadline || _result.stop == Stop::Cancelled ||
               _result.stop == Stop::TooSlow || error == QNetworkReply::TimeoutError ||
               error == QNetworkReply::OperationCanceledError;
    }

private:
    // Leaves the wait; the reply is deleted on the way out, which tells Qt's network thread to
    // drop the request. (Aborting instead makes Qt report an error twice when an error status
    // arrives meanwhile.)
    void halt(Stop why)
    {
        if (_result.stop == Stop::None) {
            _result.stop = why;
        }
        _done = true;
        _loop.quit();
    }

    // True once the status is known and is a success, so the body may be read.
    bool status_ok()
    {
        if (!_status_known) {
            const QVariant code = _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (!code.isValid()) {
                return false;
            }
            _status_known = true;
            _result.status = code.toInt();
            judge_status();
            if (_result.stop == Stop::None && _options.on_response) {
                ask_on_response();
            }
        }
        return _result.stop == Stop::None;
    }

    void judge_status()
    {
        if (is_redirect_status(_result.status)) {
            _result.location = _reply->rawHeader("Location");
            halt(Stop::Redirect);
        } else if (_result.status < 200 || _result.status > 299) {
            halt(Stop::BadStatus);
        } else if (_options.method != HttpOptions::Method::Head) {  // HEAD answers carry no body
            try {
                _decoder.emplace(_reply->rawHeader("Content-Encoding"),
                                 _sink != nullptr ? _chunk_size : 64 * 1024);
            } catch (const BodyDecoder::Error& e) {
                _result.bad_body = e.what();
                halt(Stop::BadBody);
            }
        }
    }

    void ask_on_response()
    {
        HttpResponse head;
        head.status = _result.status;
        head.final_url = _url;
        for (const auto& pair : _reply->rawHeaderPairs()) {
            head.headers.append(pair);
        }
        try {
            _options.on_response(head);
        } catch (...) {
            _result.refusal = std::current_exception();
            halt(Stop::Refused);
        }
    }

    // Takes one decoded piece; false once the exchange is stopped.
    bool take(const char* data, qint64 size)
    {
        qint64 keep = size;
        const bool over = _options.max_body_bytes >= 0 && _received + keep > _options.max_body_bytes;
        if (over) {
            if (!_options.truncate_at_cap || _sink != nullptr) {
                halt(Stop::TooLarge);
                return false;
            }
            keep = _options.max_body_bytes - _received;
        }
        if (_sink != nullptr) {
            if (!write_all(*_sink, data, keep)) {
                halt(Stop::WriteFailed);
                return false;
            }
        } else {
            _result.response.body.append(data, keep);
        }
        _received += keep;
        if (over) {
            halt(Stop::Truncated);
            return false;
        }
        return true;
    }

    void drain()
    {
        // A good status has made the decoder.
        if (_result.stop != Stop::None || !status_ok() || !_decoder) {
            return;
        }
        const auto take_piece = [this](const char* data, qint64 size) { return take(data, size); };
        while (_result.stop == Stop::None && _reply->bytesAvailable() > 0) {
            qint64 want = _reply->bytesAvailable();
            if (_sink != nullptr) {
                want = std::min(want, _chunk_size);
            }
            const QByteArray data = _reply->read(want);
            if (data.isEmpty()) {
                break;
            }
            try {
                if (!_decoder->feed(data, take_piece)) {
                    return;
                }
            } catch (const BodyDecoder::Error& e) {
                _result.bad_body = e.what();
                halt(Stop::BadBody);
                return;
            }
        }
    }

    void wait(const QDeadlineTimer& deadline)
    {
        QObject::connect(_reply.get(), &QNetworkReply::metaDataChanged, &_loop, [this]() { status_ok(); });
        QObject::connect(_reply.get(), &QNetworkReply::readyRead, &_loop, [this]() { drain(); });
        QObject::connect(_reply.get(), &QNetworkReply::finished, &_loop, [this]() {
            _done = true;
            _loop.quit();
        });
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &_loop, [this]() { halt(Stop::Deadline); });
        if (!deadline.isForever()) {
            timer.start(std::max<qint64>(0, deadline.remainingTime()));
        }
        QTimer rate_timer;
        std::optional<RateWindow> rate;
        watch_rate(rate_timer, rate);
        QTimer cancel_timer;
        watch_cancel(cancel_timer);

        // quit() before exec() would be lost, hence the flag.
        if (!_done && !_reply->isFinished()) {
            _loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
        timer.stop();
        rate_timer.stop();
        cancel_timer.stop();
    }

    // The rate is looked at ten times a window (at most once a second); bytes still in Qt's
    // buffer are counted once read, which a bounded buffer keeps close behind.
    void watch_rate(QTimer& rate_timer, std::optional<RateWindow>& rate)
    {
        if (_options.min_bytes_per_s <= 0 || _options.rate_window_ms <= 0) {
            return;
        }
        rate.emplace(_options.rate_window_ms);
        QObject::connect(&rate_timer, &QTimer::timeout, &_loop, [this, &rate]() {
            drain();
            if (!_done && rate->too_slow(_received, _options.min_bytes_per_s)) {
                halt(Stop::TooSlow);
            }
        });
        rate_timer.start(std::clamp(_options.rate_window_ms / 10, 10, 1000));
    }

    // A cancel request comes from another thread; looked at often enough to end the wait quickly.
    void watch_cancel(QTimer& cancel_timer)
    {
        if (!cancel_scope_open()) {
            return;
        }
        QObject::connect(&cancel_timer, &QTimer::timeout, &_loop, [this]() {
            if (cancel_requested()) {
                halt(Stop::Cancelled);
            }
        });
        cancel_timer.start(20);
        if (cancel_requested()) {
            halt(Stop::Cancelled);
        }
    }

    void throw_for_stop()
    {
        switch (_result.stop) {
            case Stop::Cancelled:
                throw HttpError("Cancelled");
            case Stop::Deadline:
                throw HttpError("Timed out", HttpError::Kind::Deadline);
            case Stop::TooLarge:
                throw HttpError("Response body too large", HttpError::Kind::TooLarge);
            case Stop::TooSlow:
                throw HttpError("Transfer too slow: under " + std::to_string(_options.min_bytes_per_s) +
                                    " bytes a second for " + seconds_text(_options.rate_window_ms),
                                HttpError::Kind::TooSlow);
            case Stop::Refused:
                std::rethrow_exception(_result.refusal);
            case Stop::WriteFailed:
                throw HttpError("Cannot write the download: " + write_failure(*_sink).toStdString());
            case Stop::BadStatus:
                throw HttpError("HTTP " + std::to_string(_result.status), _result.status);
            case Stop::BadBody:
                throw HttpError(_result.bad_body);
            case Stop::Redirect:
            case Stop::Truncated:
            case Stop::None:
                break;
        }
    }

    // The answer of a hop that ended by itself or was cut at its cap.
    HopResult complete()
    {
        if (_result.stop == Stop::None && _reply->error() != QNetworkReply::NoError) {
            const auto error = _reply->error();
            if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
                // Only the transfer time-out cancels a reply that we did not stop ourselves.
                throw HttpError("Timed out");
            }
            throw HttpError(_reply->errorString().toStdString(), failure_kind(error));
        }
        if (!_status_known) {
            throw HttpError("No HTTP status");
        }
        if (_result.stop == Stop::None && _decoder) {
            try {
                _decoder->finish();
            } catch (const BodyDecoder::Error& e) {
                throw HttpError(e.what());
            }
        }
        _result.response.status = _result.status;
        _result.response.final_url = _url;
        for (const auto& pair : _reply->rawHeaderPairs()) {
            _result.response.headers.append(pair);
        }
        return std::move(_result);
    }

    const QUrl& _url;
    const HttpOptions& _options;
    QIODevice* _sink;
    qint64 _chunk_size;
    HopResult _result;
    // Before the loop, so that the loop and the connections made on it go first, as the reply's
    // deletion may still signal.
    std::unique_ptr<QNetworkReply> _reply;
    QEventLoop _loop;
    bool _done = false;
    bool _status_known = false;
    qint64 _received = 0;
    std::optional<BodyDecoder> _decoder;
};

// Managers put aside, with the thread they belong to (only that thread may delete one). A thread
// that ends leaves its own here; they stay reachable, and the process's end takes them.
using ThreadId = decltype(std::this_thread::get_id());

struct SetAside {
    std::mutex mutex;
    std::vector<std::tuple<ThreadId, QDeadlineTimer, QNetworkAccessManager*>> managers;
};

SetAside& set_aside()
{
    static SetAside* const list = new SetAside;  // never destroyed: its managers outlive Qt
    return *list;
}

// Long enough for Qt's network thread to have read whatever the server sent.
constexpr qint64 SET_ASIDE_MS = 60000;

}  // namespace

ExchangeManager::ExchangeManager() : _nam(std::make_unique<QNetworkAccessManager>())
{
    std::vector<QNetworkAccessManager*> due;
    {
        SetAside& list = set_aside();
        const std::lock_guard<std::mutex> lock(list.mutex);
        auto& all = list.managers;
        for (auto it = all.begin(); it != all.end();) {
            if (std::get<0>(*it) == std::this_thread::get_id() && std::get<1>(*it).hasExpired()) {
                due.push_back(std::get<2>(*it));
                it = all.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (QNetworkAccessManager* manager : due) {
        delete manager;
    }
}

ExchangeManager::~ExchangeManager()
{
    if (!_cut) {
        return;
    }
    SetAside& list = set_aside();
    const std::lock_guard<std::mutex> lock(list.mutex);
    list.managers.emplace_back(std::this_thread::get_id(), QDeadlineTimer(SET_ASIDE_MS), _nam.release());
}

HopResult one_hop(ExchangeManager& nam, const QUrl& url, const HttpOptions& options, QIODevice* sink,
                  qint64 chunk_size, const QDeadlineTimer& deadline)
{
    Hop hop(nam.get(), url, options, sink, chunk_size);
    try {
        return hop.run(deadline);
    } catch (...) {
        if (hop.cut()) {
            nam.mark_cut();
        }
        throw;
    }
}

}  // namespace pellio::http_detail
