// The title of a page read from 1 MiB of bytes: the charset sniff, the decode, the title scan and
// the clean-up, on pages built to make a careless scan quadratic and on an ordinary one. One JSON
// object per line: the median of several runs in milliseconds; 1 MiB and 2 MiB show the growth.
#include "bench_support.h"
#include "pellio/core/net/html_title.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <cstdio>
#include <vector>

namespace {

QByteArray repeated(const QByteArray& piece, qsizetype size)
{
    QByteArray page;
    page.reserve(size + piece.size());
    while (page.size() < size) {
        page += piece;
    }
    page.truncate(size);
    return page;
}

double median_ms(const QByteArray& body, int runs, qsizetype& title_chars)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        title_chars = pellio::html_page_title(body, "text/html").value_or(QString()).size();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return pellio::bench::median(times);
}

}  // namespace

int main()
{
    struct Page {
        const char* name;
        QByteArray (*make)(qsizetype size);
    };
    const Page pages[] = {
        // Almost a title tag at every step: each "<" is looked at once.
        {"title_scan_almost_tags", [](qsizetype n) -> QByteArray { return repeated("<titl<titlex<tit", n); }},
        // A title that never closes, all white space and references: the clean-up reads a bounded part.
        {"title_scan_open_title_of_references",
         [](qsizetype n) -> QByteArray { return "<title>" + repeated(" &amp;\t&#x4e2d;\n", n); }},
        // Comments that open and close all the way down, then the title.
        {"title_scan_comments",
         [](qsizetype n) -> QByteArray {
             return repeated("<!-- <title>x</title> -->", n) + "<title>t</title>";
         }},
        // Bytes that are not UTF-8, so the page is read as windows-1252.
        {"title_scan_not_utf8",
         [](qsizetype n) -> QByteArray { return "<title>caf\xe9</title>" + repeated("\xff\xfe<p>", n); }},
        // An ordinary page: head, title, then paragraphs.
        {"title_scan_ordinary",
         [](qsizetype n) -> QByteArray {
             return "<html><head><meta charset=utf-8><title>An ordinary page</title></head><body>" +
                    repeated("<p>Lorem ipsum dolor sit amet, <a href=\"/x\">link</a></p>\n", n);
         }},
    };
    for (const auto& page : pages) {
        for (const qsizetype mib : {1, 2}) {
            const QByteArray body = page.make(mib * 1024 * 1024);
            qsizetype title_chars = 0;
            const double ms = median_ms(body, 5, title_chars);
            std::printf("{\"name\": \"%s_%lldmib\", \"ms\": %.3f, \"title_chars\": %lld}\n", page.name,
                        static_cast<long long>(mib), ms, static_cast<long long>(title_chars));
        }
    }
    return 0;
}
