#include "pellio/core/net/link_check.h"

#include "pellio/core/foundation/url_text.h"
#include "pellio/core/net/http.h"

#include <QDeadlineTimer>
#include <algorithm>

namespace pellio {

QString link_status_text(LinkStatus status)
{
    switch (status) {
        case LinkStatus::ok:
            return QStringLiteral("ok");
        case LinkStatus::moved:
            return QStringLiteral("moved");
        case LinkStatus::broken:
            return QStringLiteral("broken");
        case LinkStatus::unknown:
            break;
    }
    return QStringLiteral("unknown");
}

LinkStatus parse_link_status(const QString& text)
{
    for (const LinkStatus status : {LinkStatus::ok, LinkStatus::moved, LinkStatus::broken}) {
        if (text == link_status_text(status)) {
            return status;
        }
    }
    return LinkStatus::unknown;
}

namespace {

using Method = HttpOptions::Method;

// One request's verdict, and whether it settles the link (a HEAD that does not is followed by a GET).
struct Attempt {
    LinkCheckResult result;
    bool settled = true;
};

LinkCheckResult verdict(LinkStatus status, int http_status, const QString& detail)
{
    return LinkCheckResult{status, http_status, QString(), detail};
}

bool permanent(int status)
{
    return status == 301 || status == 308;
}

Attempt judge_answer(const QUrl& asked, const HttpResponse& answer)
{
    LinkCheckResult result = verdict(LinkStatus::ok, answer.status, QString());
    const bool all_permanent =
        !answer.redirects.isEmpty() &&
        std::all_of(answer.redirects.begin(), answer.redirects.end(),
                    [](const HttpResponse::Hop& hop) { return permanent(hop.status); });
    // A move to plain HTTP is not offered as the better address.
    const bool downgrade =
        asked.scheme() == QLatin1String("https") && answer.final_url.scheme() != QLatin1String("https");
    if (all_permanent && !downgrade &&
        answer.final_url.adjusted(QUrl::StripTrailingSlash) != asked.adjusted(QUrl::StripTrailingSlash)) {
        result.status = LinkStatus::moved;
        result.new_url = answer.final_url.toString();
    }
    return {result, true};
}

Attempt judge_status(int status, Method method, const QString& detail)
{
    if (status == 429 || status >= 500) {
        // A server error to HEAD may be a server that never learnt HEAD; to GET it is the server's day.
        const bool retry = method == Method::Head && status != 429;
        return {verdict(LinkStatus::unknown, status, detail), !retry};
    }
    if (status == 401 || status == 403) {
        // The page is there behind a login or a robot filter; some refuse only HEAD.
        return {verdict(LinkStatus::ok, status, detail), method == Method::Get};
    }
    if (status >= 400) {
        const bool plain = status == 404 || status == 410;
        return {verdict(LinkStatus::broken, status, detail), method == Method::Get || plain};
    }
    // A redirect without a Location and other oddities.
    return {verdict(LinkStatus::unknown, status, detail), method == Method::Get};
}

Attempt judge_failure(const HttpError& e, Method method)
{
    const QString detail = QString::fromUtf8(e.what());
    if (e.status() != 0) {
        return judge_status(e.status(), method, detail);
    }
    switch (e.kind()) {
        case HttpError::Kind::Unreachable:
        case HttpError::Kind::Tls:
            return {verdict(LinkStatus::broken, 0, detail), true};
        case HttpError::Kind::Deadline:
            return {verdict(LinkStatus::unknown, 0, detail), true};
        case HttpError::Kind::TooLarge:
        case HttpError::Kind::TooSlow:
        case HttpError::Kind::Other:
            break;
    }
    return {verdict(LinkStatus::unknown, 0, detail), method == Method::Get};
}

HttpOptions request_options(Method method, const LinkCheckLimits& limits, const QDeadlineTimer& deadline)
{
    HttpOptions o;
    o.method = method;
    o.headers = {{"User-Agent", "Mozilla/5.0"}};
    o.timeout_ms = std::max(1, std::min(limits.wait_ms, limits.per_link_ms));
    o.deadline_ms = static_cast<int>(std::max<qint64>(1, deadline.remainingTime()));
    if (method == Method::Get) {
        // Only the start is wanted; a body that does not end within the cap gives no verdict.
        const QByteArray range = "bytes=0-" + QByteArray::number(limits.get_bytes - 1);
        o.headers.append({QByteArray("Range"), range});
        o.max_body_bytes = limits.get_bytes;
        o.truncate_at_cap = false;
    }
    return o;
}

Attempt attempt(const QString& url, Method method, const LinkCheckLimits& limits,
                const QDeadlineTimer& deadline)
{
    try {
        const HttpResponse answer = http_get(url, request_options(method, limits, deadline));
        return judge_answer(QUrl(url), answer);
    } catch (const HttpError& e) {
        return judge_failure(e, method);
    } catch (const std::exception& e) {
        return {verdict(LinkStatus::unknown, 0, QString::fromUtf8(e.what())), true};
    }
}

}  // namespace

LinkCheckResult check_link(const QString& url_text, const LinkCheckLimits& limits)
{
    QString url;
    try {
        url = normalize_http_url(url_text);
    } catch (const std::exception& e) {
        // Not a web address (mail, a file): nothing to ask.
        return verdict(LinkStatus::unknown, 0, QString::fromUtf8(e.what()));
    }
    const QDeadlineTimer deadline(std::max(1, limits.per_link_ms));
    const Attempt head = attempt(url, Method::Head, limits, deadline);
    if (head.settled || deadline.hasExpired()) {
        return head.result;
    }
    return attempt(url, Method::Get, limits, deadline).result;
}

}  // namespace pellio
