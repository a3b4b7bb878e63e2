// The link-tag scan of site icon discovery on hostile and ordinary 1 MiB pages.
// One JSON object per line: the median of several runs in milliseconds.
#include "bench_support.h"
#include "pellio/core/net/icon_candidates.h"

#include <QElapsedTimer>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr qsizetype PAGE_CHARS = 1024 * 1024;

QString repeated(const QString& piece)
{
    QString page;
    page.reserve(PAGE_CHARS + piece.size());
    while (page.size() < PAGE_CHARS) {
        page += piece;
    }
    page.truncate(PAGE_CHARS);
    return page;
}

double median_ms(const QString& page, int runs, qsizetype& candidates)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        candidates = pellio::collect_icon_candidates(page, QStringLiteral("https://example.com")).size();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return pellio::bench::median(times);
}

}  // namespace

int main()
{
    struct Page {
        const char* name;
        QString text;
    };
    const Page pages[] = {
        // Tags that never close: a backtracking scan revisits the rest of the page from each one.
        {"icon_scan_1mib_unclosed", repeated(QStringLiteral("<link rel=icon "))},
        // One tag that closes only at the very end, without an icon rel: the whole page is one tag.
        {"icon_scan_1mib_one_long_tag", repeated(QStringLiteral("<link href=x ")) + QStringLiteral(">")},
        // Closed tags, each declaring its own icon: the candidate list grows with the page.
        {"icon_scan_1mib_declared",
         [] {
             QString page;
             for (int i = 0; page.size() < PAGE_CHARS; ++i) {
                 page += QStringLiteral("<link rel=\"icon\" href=\"/i%1.png\">\n").arg(i);
             }
             return page;
         }()},
        // An ordinary page of text with one tag at the top.
        {"icon_scan_1mib_text",
         QStringLiteral("<link rel=\"shortcut icon\" href=\"/favicon.ico\">") +
             repeated(QStringLiteral("<p>Lorem ipsum dolor sit amet, <a href=\"/x\">link</a></p>\n"))},
    };
    for (const auto& page : pages) {
        qsizetype candidates = 0;
        const double ms = median_ms(page.text, 5, candidates);
        std::printf("{\"name\": \"%s\", \"ms\": %.3f, \"candidates\": %lld}\n", page.name, ms,
                    static_cast<long long>(candidates));
    }
    return 0;
}
