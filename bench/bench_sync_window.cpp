// What a sync costs the window: a library of N links written to the sync folder by one computer,
// then taken in by the main window of another (offscreen) with "Sync now". While it runs, a timer
// on the window's thread ticks every millisecond; the gaps between ticks are how long the window
// was held at a time. Prints one JSON object per line.
//
// exchange_ms: from "Sync now" until the exchange's changes were announced.
// shown_ms: until the links page holds all N rows.
// stall_max_ms, stall_p99_ms: the longest and the 99th-percentile gap between ticks, less the
// millisecond the timer waits, from "Sync now" until shown (the page's render included).
#include "bench_support.h"
#include "pellio/core/storage/db.h"
#include "pellio/core/sync/sync_service.h"
#include "pellio/ui/links/links_page.h"
#include "pellio/ui/session/session.h"
#include "pellio/ui/shell/app.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>

using namespace pellio;
using namespace pellio::bench;

namespace {

bool wait_for(const std::function<bool()>& done, int timeout_ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeout_ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return done();
}

void write_settings(const QString& data_dir, const QString& folder)
{
    QDir().mkpath(data_dir);
    QFile f(QDir(data_dir).filePath(QStringLiteral("settings.json")));
    if (f.open(QIODevice::WriteOnly)) {
        f.write(QStringLiteral("{\"sync_folder\": \"%1\"}").arg(folder).toUtf8());
    }
}

// The first computer: N links in a few categories, written to the sync folder by one exchange.
bool publish(const QString& data_dir, const QString& folder, int count)
{
    QDir().mkpath(data_dir);
    {
        Database db(QDir(data_dir).filePath(QStringLiteral("data.db")));
        const char* categories[] = {"Work", "Reading", "Tools", "Music"};
        db.add_links_batch([&] {
            std::vector<NewLink> links;
            for (int i = 0; i < count; ++i) {
                links.push_back({QStringLiteral("Link number %1").arg(i),
                                 QStringLiteral("https://example.org/page/%1").arg(i),
                                 QString::fromLatin1(categories[i % 4]), std::nullopt,
                                 QStringLiteral("2024-01-01 10:00:00")});
            }
            return links;
        });
    }
    write_settings(data_dir, folder);
    Session session(data_dir);
    session.sync().sync_now();
    const bool ok = wait_for([&] { return !session.sync().running(); }, 600000);
    return ok && session.sync().problem() == SyncOutcome::Problem::none;
}

int run_case(int count)
{
    QTemporaryDir tmp;
    const QString folder = QDir(tmp.path()).filePath(QStringLiteral("shared"));
    QDir().mkpath(folder);
    const QString home_a = QDir(tmp.path()).filePath(QStringLiteral("a"));
    const QString home_b = QDir(tmp.path()).filePath(QStringLiteral("b"));
    if (!publish(QDir(home_a).filePath(QStringLiteral("voRNA_pro_pellio")), folder, count)) {
        std::fprintf(stderr, "the first computer could not write its files\n");
        return 1;
    }
    write_settings(QDir(home_b).filePath(QStringLiteral("voRNA_pro_pellio")), folder);
    qputenv("LOCALAPPDATA", home_b.toUtf8());
    App window;
    window.show();
    SyncService& sync = window.session()->sync();
    LinksPage* page = window.findChild<LinksPage*>();
    // Settled before measuring: the window's own first render.
    wait_for([] { return false; }, 500);

    std::vector<double> gaps;
    Clock::time_point last = Clock::now();
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        gaps.push_back(std::chrono::duration<double, std::milli>(now - last).count() - 1.0);
        last = now;
    });
    double exchange_ms = -1;
    QObject::connect(&sync, &SyncService::finished, [&, start = Clock::now()] {
        if (exchange_ms < 0) {
            exchange_ms = ms_since(start);
        }
    });
    const Clock::time_point start = Clock::now();
    ticker.start();
    last = Clock::now();
    sync.sync_now();
    const bool shown = wait_for(
        [&] { return page->model()->rows() && static_cast<int>(page->model()->rows()->size()) == count; },
        600000);
    const double shown_ms = ms_since(start);
    // The rest of the render's chunks after the rows are in.
    wait_for([] { return false; }, 1000);
    ticker.stop();
    std::printf(
        "{\"bench\": \"sync_window\", \"links\": %d, \"exchange_ms\": %.1f, \"shown_ms\": %.1f, "
        "\"stall_max_ms\": %.1f, \"stall_p99_ms\": %.1f, \"ticks\": %zu, \"shown\": %s}\n",
        count, exchange_ms, shown_ms, gaps.empty() ? 0.0 : *std::max_element(gaps.begin(), gaps.end()),
        percentile(gaps, 0.99), gaps.size(), shown ? "true" : "false");
    std::fflush(stdout);
    window.session()->close();
    return shown ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    int status = 0;
    for (int count : {1000, 10000}) {
        status |= run_case(count);
    }
    return status;
}
