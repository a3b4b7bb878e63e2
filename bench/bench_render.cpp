// Links page render cost under the offscreen platform, on real database files in a temporary
// folder where every fourth link has its own picture. Prints one JSON object per line.
//
// Each render case runs in a child process of its own so that rss_mb is that render's alone.
// chunk times are the gaps between the ends of consecutive chunks less the 1 ms pause, so they
// include the layout and painting the event loop does for a chunk, not only the drawing call.
#include "pellio/ui/images/assets.h"
#include "pellio/core/storage/db.h"
#include "pellio/core/links/link_filter.h"
#include "pellio/ui/links/links_page.h"
#include "pellio/ui/style/segmented_button.h"
#include "pellio/ui/style/theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace pellio;

namespace {

double rss_mb()
{
#ifdef Q_OS_LINUX
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:")) {
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
            }
        }
    }
#endif
    return -1.0;
}

double median(std::vector<double> v)
{
    if (v.empty()) {
        return 0.0;
    }
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty()) {
        return 0.0;
    }
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// Titles in several scripts so the search meets text that needs full folding.
QString title_of(int i)
{
    switch (i % 4) {
        case 0:
            return QStringLiteral("Project notes %1").arg(i);
        case 1:
            return QStringLiteral("Straße und Café Nº %1").arg(i);
        case 2:
            return QStringLiteral("Reading list: a fairly long title that wraps over lines %1").arg(i);
        default:
            return QStringLiteral("ΣΕΛΙΔΑ %1").arg(i);
    }
}

void populate(const QString& dir, int count)
{
    Database db(QDir(dir).filePath(QStringLiteral("data.db")));
    AssetManager assets(dir);
    const char* names[] = {"Work", "Reading", "Tools", "work", "Music"};
    for (const char* n : names) {
        db.add_category(QString::fromUtf8(n));
    }
    std::vector<qint64> categories;
    for (const CategoryRow& c : db.list_categories()) {
        categories.push_back(c.id);
    }
    for (int i = 0; i < count; ++i) {
        std::optional<QString> image;
        if (i % 4 == 0) {
            const QString rel =
                QStringLiteral("images/") + QUuid::createUuid().toString(QUuid::Id128) + ".png";
            QImage picture(96, 72, QImage::Format_RGB32);
            picture.fill(QColor::fromHsv((i * 37) % 360, 160, 200));
            picture.save(QDir(dir).filePath(rel));
            image = rel;
        }
        std::optional<qint64> category;
        if (i % 6 != 0) {
            category = categories[static_cast<std::size_t>(i) % categories.size()];
        }
        db.add_link(title_of(i), QStringLiteral("https://site%1.example.com/path/%2").arg(i % 97).arg(i),
                    category, image);
    }
}

void flush_paint(QWidget* window)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    window->repaint();
}

int run_render_case(const QString& dir, const QString& view, const QString& name)
{
    set_theme(QStringLiteral("dark"));
    set_appearance_mode(QStringLiteral("Dark"));
    Database db(QDir(dir).filePath(QStringLiteral("data.db")));
    AssetManager assets(dir);
    QElapsedTimer read;
    read.start();
    const int total = static_cast<int>(db.list_links().size());
    const double list_links_ms = static_cast<double>(read.nsecsElapsed()) / 1e6;

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new LinksPage(&window, &db, &assets);
    layout->addWidget(page);
    window.resize(1600, 1000);
    window.show();
    page->toggle->set_value(view);

    // Both renders run inside a real event loop, which also deletes the previous render's cells.
    QElapsedTimer clock;
    clock.start();
    const auto now = [&clock] { return static_cast<double>(clock.nsecsElapsed()) / 1e6; };
    QEventLoop loop;
    std::vector<double> chunk_ends;
    page->on_chunk_drawn = [&](const QString&, int, int end) {
        chunk_ends.push_back(now());
        if (end == total) {
            loop.quit();
        }
    };
    // The page's own first render, then the measured one: a re-render, as after typing a search.
    loop.exec();
    QApplication::processEvents();

    chunk_ends.clear();
    double t0 = 0.0;
    double first = 0.0;
    QTimer::singleShot(0, &window, [&] {
        t0 = now();
        page->render();
        flush_paint(&window);
        first = now() - t0;
    });
    loop.exec();
    flush_paint(&window);
    const double total_ms = now() - t0;
    QTimer::singleShot(0, &loop, [&loop] { loop.quit(); });
    loop.exec();

    std::vector<double> chunks;
    for (std::size_t i = 1; i < chunk_ends.size(); ++i) {
        chunks.push_back(std::max(0.0, chunk_ends[i] - chunk_ends[i - 1] - 1.0));
    }
    const std::size_t tenth = std::max<std::size_t>(1, chunks.size() / 10);
    const std::vector<double> head(chunks.begin(),
                                   chunks.begin() + static_cast<long>(std::min(tenth, chunks.size())));
    const std::vector<double> tail(chunks.end() - static_cast<long>(std::min(tenth, chunks.size())),
                                   chunks.end());
    if (qEnvironmentVariableIsSet("PELLIO_BENCH_TENTHS")) {
        // The median chunk time of each tenth of the render, to see a trend rather than one figure.
        for (std::size_t k = 0; k < 10 && tenth * (k + 1) <= chunks.size(); ++k) {
            const auto from = chunks.begin() + static_cast<long>(tenth * k);
            std::fprintf(stderr, "%s tenth %zu: %.2f ms\n", qPrintable(name), k,
                         median({from, from + static_cast<long>(tenth)}));
        }
    }
    const double head_median = median(head);
    const double growth = head_median > 0 ? median(tail) / head_median : 0.0;
    std::printf(
        "{\"name\": \"%s\", \"links\": %d, \"chunks\": %zu, \"first_chunk_ms\": %.1f, \"total_ms\": %.1f, "
        "\"chunk_p95_ms\": %.2f, \"growth\": %.2f, \"rss_mb\": %.1f, \"list_links_ms\": %.1f}\n",
        qPrintable(name), total, chunk_ends.size(), first, total_ms, percentile(chunks, 0.95), growth,
        rss_mb(), list_links_ms);
    std::fflush(stdout);
    return 0;
}

int run_search_case(const QString& dir)
{
    Database db(QDir(dir).filePath(QStringLiteral("data.db")));
    const std::vector<LinkRow> all = db.list_links();
    std::vector<double> times;
    std::size_t found = 0;
    for (int i = 0; i < 15; ++i) {
        QElapsedTimer t;
        t.start();
        std::vector<LinkRow> rows = all;
        filter_by_category(rows, CategoryFilter::all());
        search_links(rows, QStringLiteral(" STRASSE und café "));
        found = rows.size();
        times.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    std::printf("{\"name\": \"search_10000\", \"rows\": %zu, \"found\": %zu, \"ms\": %.2f}\n", all.size(),
                found, median(times));
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 5 && args[1] == QLatin1StringView("--case")) {
        return run_render_case(args[2], args[3], args[4]);
    }

    QTemporaryDir tmp;
    const QString small = QDir(tmp.path()).filePath(QStringLiteral("links1000"));
    const QString large = QDir(tmp.path()).filePath(QStringLiteral("links10000"));
    QDir().mkpath(small);
    QDir().mkpath(large);
    populate(small, 1000);
    populate(large, 10000);

    struct Case {
        const char* name;
        QString dir;
        const char* view;
    };
    const Case cases[] = {{"render_desktop_1000", small, "Desktop"},
                          {"render_list_1000", small, "List"},
                          {"render_desktop_10000", large, "Desktop"},
                          {"render_list_10000", large, "List"}};
    int status = 0;
    for (const Case& c : cases) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--case"), c.dir, QString::fromUtf8(c.view), QString::fromUtf8(c.name)});
        child.waitForFinished(-1);
        std::fputs(child.readAllStandardOutput().constData(), stdout);
        std::fflush(stdout);
        status |= child.exitCode();
    }
    status |= run_search_case(large);
    return status;
}
