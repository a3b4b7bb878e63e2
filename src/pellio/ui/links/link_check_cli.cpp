/*
 * Checks the library's links without a window, printing broken and moved ones as their results
 * come in and the counts once the run has ended.
 */
#include "pellio/ui/links/link_check_cli.h"

#include "pellio/core/foundation/i18n.h"
#include "pellio/core/links/link_checker.h"
#include "pellio/core/storage/db.h"
#include "pellio/core/storage/link_checks.h"

#include <cstdio>

namespace pellio {

namespace {

void print_result(const LinkCheck& check)
{
    QString line;
    if (check.status == LinkStatus::broken) {
        // A status of 404 prints as 404; with 0 the detail is printed instead. One arg call takes
        // both values, so a percent escape in the address, such as %1F, is not taken for a marker.
        line =
            t(QStringLiteral("check_line_broken"))
                .arg(check.url, check.http_status != 0 ? QString::number(check.http_status) : check.detail);
    } else if (check.status == LinkStatus::moved) {
        line = t(QStringLiteral("check_line_moved")).arg(check.url, check.new_url);
    } else {
        return;
    }
    std::printf("%s\n", line.toLocal8Bit().constData());
    // Output to a pipe or file is usually buffered in blocks, which would hold the lines back.
    std::fflush(stdout);
}

}  // namespace

void check_links_for_command_line(Database& db)
{
    LinkChecker checker(db);
    // Each line as soon as its link is checked: a large library takes a while.
    QObject::connect(&checker, &LinkChecker::checked, [](const LinkCheck& check) { print_result(check); });
    checker.check_links(db.list_links());
    // The counts are read only after this returns, and the checker is destroyed when the function
    // ends.
    checker.wait();
    const LinkCheckCounts& counts = checker.counts();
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
