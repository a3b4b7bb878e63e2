// Site icon discovery: the declared icons of a page, then the usual addresses; the first
// non-empty answer is stored as the link's picture.
#include "pellio/core/foundation/ignore_failure.h"
#include "pellio/core/foundation/url_text.h"
#include "pellio/core/net/http.h"
#include "pellio/core/net/icon_candidates.h"
#include "pellio/ui/images/assets.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

namespace pellio {

std::optional<QString> AssetManager::fetch_site_icon(const std::optional<QString>& site_url)
{
    std::optional<QString> icon;
    // Whatever goes wrong, the link is saved without the site's icon.
    ignore_failure([&] { icon = _fetch_site_icon(site_url); });
    return icon;
}

std::optional<QString> AssetManager::_fetch_site_icon(const std::optional<QString>& site_url)
{
    if (!site_url || site_url->isEmpty()) {
        return std::nullopt;
    }
    QString url;
    // An address that cannot be requested has no icon to find.
    if (!ignore_failure([&] { url = normalize_http_url(site_url); })) {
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
    // Without the page the fixed addresses are still worth trying.
    ignore_failure([&] {
        const HttpResponse page = http_get(url, options(limits.page_bytes, true));
        // The scan of the page counts against the same bound as the requests.
        add_declared_icons(candidates, decode_page_text(page.body), base, deadline);
    });

    for (const QString& candidate : candidates) {
        if (deadline.hasExpired()) {
            break;
        }
        QString icon_url;
        HttpResponse answer;
        // A candidate that fails is one of several; the next may answer.
        if (!ignore_failure([&] {
                icon_url = normalize_http_url(candidate);
                answer = http_get(icon_url, options(limits.icon_bytes, false));
            })) {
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
