/*
 * Checks the links of a database on a HostPool and blocks until all requests have ended, with no
 * timer or signals. Each request records, counts and prints its result under one mutex, and the
 * whole list is stored in a single call at the end.
 */
#include "pellio/ui/links/link_check_cli.h"

#include "pellio/core/foundation/i18n.h"
#include "pellio/core/net/host_pool.h"
#include "pellio/core/net/link_check.h"
#include "pellio/core/storage/db.h"
#include "pellio/core/storage/link_checks.h"
#include "pellio/ui/links/link_care.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace pellio {

namespace {

// Prints nothing for links that are ok or unknown. A broken link shows its HTTP status, such as
// 404, or the detail text when the status is 0.
void print_result(const LinkCheck& check)
{
    QString line;
    if (check.status == LinkStatus::broken) {
        line =
            t(QStringLiteral("check_line_broken"))
                .arg(check.url, check.http_status != 0 ? QString::number(check.http_status) : check.detail);
    } else if (check.status == LinkStatus::moved) {
        line = t(QStringLiteral("check_line_moved")).arg(check.url, check.new_url);
    } else {
        return;
    }
    std::printf("%s\n", line.toLocal8Bit().constData());
    // Makes each line appear as it is found, even when the output goes to a pipe.
    std::fflush(stdout);
}

}  // namespace

void check_links_for_command_line(Database& db)
{
    const std::vector<LinkRow> links = db.list_links();
    std::mutex mutex;
    std::vector<LinkCheck> checks;
    LinkCheckCounts counts;
    {
        // The requests refer to the mutex, list and counts above, so these must outlive the pool.
        HostPool pool;
        for (const LinkRow& link : links) {
            pool.add(HostPool::host_of(link.url), [&, id = link.id, url = link.url] {
                const LinkCheckResult r = check_link(url);
                const std::lock_guard lock(mutex);
                // This reference holds only under the lock, since a later emplace_back can move
                // the elements.
                LinkCheck& check =
                    checks.emplace_back(LinkCheck{id, url, r.status, r.http_status, r.new_url, r.detail, {}});
                counts.add(r.status);
                print_result(check);
            });
        }
        pool.start();
        pool.wait();
    }
    LinkCheckStore(db).save(checks);
    std::printf("%s\n", t(QStringLiteral("check_links_done"))
                            .arg(counts.total())
                            .arg(counts.ok)
                            .arg(counts.moved)
                            .arg(counts.broken)
                            .arg(counts.unknown)
                            .toLocal8Bit()
                            .constData());
}

}  // namespace pellio
