// Site icon discovery: the declared icons of a page, then the usual addresses; the first
// non-empty answer is stored as the link's picture.
#include "pellio/ui/images/assets.h"
#include "pellio/core/net/http.h"
#include "pellio/core/net/icon_candidates.h"
#include "pellio/core/foundation/utils.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

namespace pellio {

std::optional<QString> AssetManager::fetch_site_icon(const std::optional<QString>& site_url)
{
    try {
        return _fetch_site_icon(site_url);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<QString> AssetManager::_fetch_site_icon(const std::optional<QString>& site_url)
{
    if (!site_url || site_url->isEmpty()) {
        return std::nullopt;
    }
    QString url;
    try {
        url = normalize_http_url(site_url);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const SiteIconLimits limits = site_icon_limits;
    // The dialog's window waits for this: one bound for all the requests together.
    const QDeadlineTimer deadline(limits.total_ms);
    const auto options = [&](qint64 cap, bool truncate) {
        HttpOptions o;
        o.headers = {{"User-Agent", "Mozilla/5.0"}};
        o.timeout_ms = limits.wait_ms;
        o.deadline_ms = static_cast<int>(std::max<qint64>(1, deadline.remainingTime()));
        o.max_body_bytes = cap;
        o.truncate_at_cap = truncate;
        return o;
    };

    const QString base = site_base(url);
    QStringList candidates = fixed_icon_candidates(base);
    try {
        const HttpResponse page = http_get(url, options(limits.page_bytes, true));
        add_declared_icons(candidates, decode_page_text(page.body), base);
    } catch (const std::exception&) {
        // Without the page the fixed addresses are still worth trying.
    }

    for (const QString& candidate : candidates) {
        if (deadline.hasExpired()) {
            break;
        }
        QString icon_url;
        HttpResponse answer;
        try {
            icon_url = normalize_http_url(candidate);
            answer = http_get(icon_url, options(limits.icon_bytes, false));
        } catch (const std::exception&) {
            continue;
        }
        if (answer.body.isEmpty()) {
            continue;
        }
        const QString name = _new_file_name(icon_extension(answer.header("Content-Type"), icon_url));
        QFile file(QDir(images_dir).filePath(name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            continue;
        }
        const bool written = file.write(answer.body) == answer.body.size();
        file.close();
        if (!written || file.error() != QFileDevice::NoError) {
            continue;
        }
        return QStringLiteral("images/") + name;
    }
    return std::nullopt;
}

}  // namespace pellio
