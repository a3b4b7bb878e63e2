// Checking 1,000 links on 50 local servers (a port is a host of its own) that each answer after
// 100 ms, as the links page runs it: total time, peak memory, and the longest stretch the window's
// event loop was kept from running (a 5 ms timer on the window's thread tells). One JSON line.
#include "bench_support.h"
#include "pellio/core/links/link_checker.h"
#include "pellio/core/storage/db.h"
#include "pellio/core/storage/rows.h"
#include "pellio/ui/links/links_page.h"
#include "pellio/ui/session/session.h"

#include <httplib.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

using namespace pellio;
using namespace pellio::bench;

namespace {

constexpr int HOSTS = 50;
constexpr int LINKS = 1000;

struct SlowServer {
    httplib::Server server;
    std::thread thread;
    int port = 0;
};

std::vector<std::unique_ptr<SlowServer>> start_servers()
{
    std::vector<std::unique_ptr<SlowServer>> servers;
    for (int i = 0; i < HOSTS; ++i) {
        auto s = std::make_unique<SlowServer>();
        s->server.set_keep_alive_max_count(1);
        s->server.Get(".*", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            res.set_content("ok", "application/octet-stream");
        });
        s->port = s->server.bind_to_any_port("127.0.0.1");
        SlowServer* raw = s.get();
        s->thread = std::thread([raw] { raw->server.listen_after_bind(); });
        servers.push_back(std::move(s));
    }
    return servers;
}

void populate(const QString& dir, const std::vector<std::unique_ptr<SlowServer>>& servers)
{
    Database db(QDir(dir).filePath(QStringLiteral("data.db")));
    db.add_links_batch([&] {
        std::vector<NewLink> links;
        for (int i = 0; i < LINKS; ++i) {
            const int port = servers[static_cast<std::size_t>(i % HOSTS)]->port;
            links.push_back({QStringLiteral("Link %1").arg(i),
                             QStringLiteral("http://127.0.0.1:%1/page/%2").arg(port).arg(i), std::nullopt,
                             std::nullopt, QStringLiteral("2024-01-01T00:00:00")});
        }
        return links;
    });
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    auto servers = start_servers();
    populate(dir.path(), servers);

    double total_ms = 0;
    qint64 longest_block_ms = 0;
    qint64 idle_block_ms = 0;
    LinkCheckCounts counts;
    {
        Session session(dir.path());
        QWidget window;
        window.resize(1100, 700);
        auto* page = new LinksPage(&window, &session);
        (void)page;
        window.show();
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 500) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }

        LinkChecker* care = &session.link_checker();
        QElapsedTimer gap;
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout,
                         [&] { longest_block_ms = std::max(longest_block_ms, gap.restart() - 5); });
        gap.start();
        tick.start();
        // The same loop idle for two seconds first: on a busy machine the system alone keeps it
        // waiting at times, which the figure of the run includes too.
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < 2000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        }
        idle_block_ms = longest_block_ms;
        longest_block_ms = 0;
        const auto start = Clock::now();
        // Starting the run (the progress window opens) counts as a block like any other.
        care->check_links(session.library().db().list_links());
        while (care->running() != LinkChecker::Run::none) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        }
        total_ms = ms_since(start);
        tick.stop();
        counts = care->counts();
    }
    std::printf(
        "{\"name\": \"check_links_1000\", \"ms\": %.0f, \"peak_rss_mb\": %.1f, \"longest_block_ms\": %lld, "
        "\"idle_longest_block_ms\": %lld, \"ok\": %d, \"not_ok\": %d}\n",
        total_ms, peak_rss_mb(), static_cast<long long>(longest_block_ms),
        static_cast<long long>(idle_block_ms), counts.ok, counts.total() - counts.ok);
    for (auto& s : servers) {
        s->server.stop();
        s->thread.join();
    }
    return 0;
}
