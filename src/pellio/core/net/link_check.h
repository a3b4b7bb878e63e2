#pragma once

#include <QString>
#include <QtGlobal>

namespace pellio {

// What a check found at a link's address.
enum class LinkStatus : unsigned char {
    // It answers.
    ok,
    // Every redirect on the way was permanent and the new address answers: worth keeping instead.
    moved,
    // Gone: a client error other than 401/403/429, no such host, nobody listening, a refused
    // certificate.
    broken,
    // No verdict this time (time-out, 429, a server error, a body without end): checked again.
    unknown,
};

// "ok", "moved", "broken", "unknown": the stored form; an unknown text reads as unknown.
QString link_status_text(LinkStatus status);
LinkStatus parse_link_status(const QString& text);

struct LinkCheckLimits {
    int per_link_ms = 15000;               // everything for one link, whatever the server does
    int wait_ms = 5000;                    // connecting and each wait for data
    qint64 get_bytes = qint64{64} * 1024;  // the GET that stands in for a refused HEAD
};

struct LinkCheckResult {
    LinkStatus status = LinkStatus::unknown;
    // The final HTTP status, when one came.
    int http_status = 0;
    // For a moved link: where it lives now.
    QString new_url;
    // A short English reason for a link that is not ok.
    QString detail;
};

// A HEAD request, then a GET of at most `get_bytes` when the server refuses HEAD or answers it with
// anything but a plain verdict. Blocks the calling thread (a worker's, normally) for at most
// `per_link_ms`; the calling thread's HttpCancelScope ends it sooner. Never throws.
LinkCheckResult check_link(const QString& url, const LinkCheckLimits& limits = {});

}  // namespace pellio
