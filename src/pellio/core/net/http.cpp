#include "pellio/core/net/http.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <memory>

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

bool is_redirect_status(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Why we stopped a reply ourselves.
enum class Stop { None, Deadline, TooLarge, Truncated, Redirect, BadStatus, WriteFailed };

struct HopResult {
    Stop stop = Stop::None;
    int status = 0;
    QByteArray location;
    HttpResponse response;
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
            }
        }
        return result.stop == Stop::None;
    };
    const auto drain = [&]() {
        if (result.stop != Stop::None || !status_ok()) {
            return;
        }
        while (result.stop == Stop::None && reply->bytesAvailable() > 0) {
            qint64 want = reply->bytesAvailable();
            if (sink != nullptr) {
                want = std::min(want, chunk_size);
            }
            const QByteArray data = reply->read(want);
            if (data.isEmpty()) {
                break;
            }
            qint64 keep = data.size();
            const bool over = options.max_body_bytes >= 0 && received + keep > options.max_body_bytes;
            if (over) {
                if (!options.truncate_at_cap || sink != nullptr) {
                    halt(Stop::TooLarge);
                    return;
                }
                keep = options.max_body_bytes - received;
            }
            if (sink != nullptr) {
                if (sink->write(data.constData(), keep) != keep) {
                    halt(Stop::WriteFailed);
                    return;
                }
            } else {
                body.append(data.constData(), keep);
            }
            received += keep;
            if (over) {
                halt(Stop::Truncated);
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

    // quit() before exec() would be lost, hence the flag.
    if (!done && !reply->isFinished()) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    timer.stop();
    if (result.stop == Stop::None) {
        drain();  // also settles the status of an answer without body
    }

    switch (result.stop) {
        case Stop::Deadline:
            throw HttpError("Timed out");
        case Stop::TooLarge:
            throw HttpError("Response body too large");
        case Stop::WriteFailed:
            throw HttpError("Cannot write the download: " + sink->errorString().toStdString());
        case Stop::BadStatus:
            throw HttpError("HTTP " + std::to_string(result.status), result.status);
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
        if (deadline.hasExpired()) {
            throw HttpError("Timed out");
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
        if (url.scheme().toLower() == QLatin1String("https") &&
            next.scheme().toLower() != QLatin1String("https")) {
            throw HttpError("Redirect from HTTPS to HTTP refused");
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

HttpResponse http_get(const QString& url, const HttpOptions& options)
{
    return run(url, options, nullptr, 0);
}

HttpResponse http_download(const QString& url, const HttpOptions& options, QIODevice& sink, qint64 chunk_size)
{
    return run(url, options, &sink, std::max<qint64>(1, chunk_size));
}

}  // namespace pellio
