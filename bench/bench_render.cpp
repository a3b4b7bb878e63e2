// Links page render cost under the offscreen platform, on real database files in a temporary
// folder where every fourth link has its own picture. Prints one JSON object per line.
//
// Each render case runs in a child process of its own so that rss_mb is that render's alone.
// chunk times are the gaps between the ends of consecutive chunks less the 1 ms pause, so they
// include the layout and painting the event loop does for a chunk, not only the drawing call.
#include "bench_support.h"
#include "pellio/core/links/link_filter.h"
#include "pellio/core/links/link_query.h"
#include "pellio/core/storage/db.h"
#include "pellio/ui/images/assets.h"
#include "pellio/ui/links/links_page.h"
#include "pellio/ui/session/session.h"
#include "pellio/ui/style/segmented_button.h"
#include "pellio/ui/style/theme.h"

#include <sqlite3.h>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace pellio;
using namespace pellio::bench;

namespace {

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

// The 100,000-link library in one transaction: the same rows as populate() would make, without
// 100,000 durable commits. Pictures are copies of a few encoded files under their own names.
void populate_bulk(const QString& dir, int count)
{
    {
        Database db(QDir(dir).filePath(QStringLiteral("data.db")));
        AssetManager assets(dir);
        for (const char* n : {"Work", "Reading", "Tools", "work", "Music"}) {
            db.add_category(QString::fromUtf8(n));
        }
    }
    std::vector<QByteArray> pictures;
    for (int k = 0; k < 16; ++k) {
        QImage picture(96, 72, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv((k * 37) % 360, 160, 200));
        const QString tmp = QDir(dir).filePath(QStringLiteral("p.png"));
        picture.save(tmp);
        QFile f(tmp);
        f.open(QIODevice::ReadOnly);
        pictures.push_back(f.readAll());
        f.close();
        QFile::remove(tmp);
    }
    sqlite3* h = nullptr;
    sqlite3_open(QDir(dir).filePath(QStringLiteral("data.db")).toUtf8().constData(), &h);
    sqlite3_exec(h, "BEGIN;", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h,
                       "INSERT INTO links(title, url, category_id, image_path, created_at) "
                       "VALUES(?, ?, (SELECT id FROM categories ORDER BY id LIMIT 1 OFFSET ?), ?, "
                       "'2026-01-01 00:00:00');",
                       -1, &st, nullptr);
    for (int i = 0; i < count; ++i) {
        const QByteArray title = title_of(i).toUtf8();
        const QByteArray url =
            QStringLiteral("https://site%1.example.com/path/%2").arg(i % 97).arg(i).toUtf8();
        sqlite3_bind_text(st, 1, title.constData(), static_cast<int>(title.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, url.constData(), static_cast<int>(url.size()), SQLITE_TRANSIENT);
        if (i % 6 != 0) {
            sqlite3_bind_int(st, 3, i % 5);
        } else {
            sqlite3_bind_int(st, 3, 1000);  // no such category: NULL
        }
        QByteArray image;
        if (i % 4 == 0) {
            const QString rel =
                QStringLiteral("images/") + QUuid::createUuid().toString(QUuid::Id128) + ".png";
            QFile f(QDir(dir).filePath(rel));
            f.open(QIODevice::WriteOnly);
            f.write(pictures[static_cast<std::size_t>(i / 4) % pictures.size()]);
            image = rel.toUtf8();
            sqlite3_bind_text(st, 4, image.constData(), static_cast<int>(image.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_null(st, 4);
        }
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(h, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(h);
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
    Session session(dir);
    Database& db = session.library().db();
    QElapsedTimer read;
    read.start();
    const int total = static_cast<int>(db.list_links().size());
    const double list_links_ms = static_cast<double>(read.nsecsElapsed()) / 1e6;

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new LinksPage(&window, &session);
    layout->addWidget(page);
    window.resize(1600, 1000);
    window.show();
    page->findChild<SegmentedButton*>(QStringLiteral("toggle"))->set_value(view);

    // Both renders run inside a real event loop, which also deletes the previous render's cells.
    QElapsedTimer clock;
    clock.start();
    const auto now = [&clock] { return static_cast<double>(clock.nsecsElapsed()) / 1e6; };
    QEventLoop loop;
    std::vector<double> chunk_ends;
    QObject::connect(page, &LinksPage::chunk_drawn,
                     [&](const QString&, int, int) { chunk_ends.push_back(now()); });
    QObject::connect(page, &LinksPage::render_finished, [&](const QString&) { loop.quit(); });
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

// A page on the library whose first render has run to its end, in a window of the benchmark's size.
struct Shown {
    QWidget window;
    LinksPage* page = nullptr;
};

// Waits for the page's first render to end, or with `first_screen` only for its first screen.
void show_page(Shown& shown, Session& session, const QString& view, bool first_screen = false)
{
    set_theme(QStringLiteral("dark"));
    set_appearance_mode(QStringLiteral("Dark"));
    auto* layout = new QVBoxLayout(&shown.window);
    layout->setContentsMargins(0, 0, 0, 0);
    shown.page = new LinksPage(&shown.window, &session);
    layout->addWidget(shown.page);
    shown.window.resize(1600, 1000);
    shown.window.show();
    shown.page->findChild<SegmentedButton*>(QStringLiteral("toggle"))->set_value(view);
    QEventLoop loop;
    QObject::connect(shown.page, &LinksPage::render_finished, &loop,
                     [&loop](const QString&) { loop.quit(); });
    if (first_screen) {
        QObject::connect(shown.page, &LinksPage::chunk_drawn, &loop, [&loop](const QString&, int, int end) {
            if (end >= 72) {
                loop.quit();
            }
        });
    }
    loop.exec();
    QApplication::processEvents();
}

// Runs `start` (which begins a render) and waits for the first screen of its rows painted: a screen
// holds at most 72 Desktop cells (12 lines of 6) at this window size; a render with fewer rows has
// its screen once it has read every row. Gives the milliseconds and the rows drawn.
template <typename Start>
std::pair<double, int> time_first_screen(Shown& shown, Start start)
{
    QElapsedTimer t;
    t.start();
    constexpr int screen = 72;
    bool finished = false;
    int drawn = 0;
    QEventLoop wait;
    const auto done =
        QObject::connect(shown.page, &LinksPage::render_finished, &wait, [&finished, &wait](const QString&) {
            finished = true;
            wait.quit();
        });
    const auto chunk = QObject::connect(shown.page, &LinksPage::chunk_drawn, &wait,
                                        [&drawn, &wait, &shown](const QString& token, int, int end) {
                                            if (token == shown.page->_render_token()) {
                                                drawn = end;
                                                if (drawn >= screen) {
                                                    wait.quit();
                                                }
                                            }
                                        });
    start();
    if (!finished && drawn < screen) {
        wait.exec();
    }
    QObject::disconnect(done);
    QObject::disconnect(chunk);
    flush_paint(&shown.window);
    return {static_cast<double>(t.nsecsElapsed()) / 1e6, drawn};
}

// From the end of the search delay (the delayed render runs) to the first screen of matches painted.
int run_search_rerender_case(const QString& dir, const QString& name)
{
    const QString queries[] = {QStringLiteral("strasse"),      QStringLiteral("notes 9"),
                               QStringLiteral("ΣΕΛΊΔΑ 1"),     QStringLiteral("site4"),
                               QStringLiteral("reading list"), QStringLiteral("café")};
    const auto type = [](Shown& shown, const QString& q) {
        shown.page->findChild<QLineEdit*>(QStringLiteral("search_entry"))->setText(q);
        return time_first_screen(shown, [&] { shown.page->render(); });
    };
    std::vector<double> times;
    {
        Session session(dir);
        Shown shown;
        show_page(shown, session, QStringLiteral("Desktop"));
        for (int round = 0; round < 3; ++round) {
            for (const QString& q : queries) {
                const auto [ms, drawn] = type(shown, q);
                times.push_back(ms);
                if (qEnvironmentVariableIsSet("PELLIO_BENCH_DETAIL")) {
                    std::printf("{\"name\": \"%s_query\", \"query\": \"%s\", \"ms\": %.1f, \"shown\": %d}\n",
                                qPrintable(name), qPrintable(q), ms, drawn);
                }
                QApplication::processEvents();
            }
        }
    }
    // Apart: a search with no match typed the moment the first screen is painted, before the page
    // has its copy of the library in memory, so it reads the whole file.
    double cold_ms = 0.0;
    {
        Session session(dir);
        Shown shown;
        show_page(shown, session, QStringLiteral("Desktop"), true);
        cold_ms = type(shown, queries[2]).first;
    }
    std::printf("{\"name\": \"%s\", \"ms\": %.1f, \"max_ms\": %.1f, \"cold_no_match_ms\": %.1f}\n",
                qPrintable(name), median(times), *std::max_element(times.begin(), times.end()), cold_ms);
    std::fflush(stdout);
    return 0;
}

// The sort menu switched to Category, from the choice to its first screen painted; the first round
// right after the page's own first render, the others after switching back to Newest first.
int run_sort_case(const QString& dir, const QString& name)
{
    Session session(dir);
    Shown shown;
    show_page(shown, session, QStringLiteral("Desktop"));
    auto* sort = shown.page->findChild<QComboBox*>(QStringLiteral("sort_opt"));
    const auto choose = [sort](int index) {
        sort->setCurrentIndex(index);
        emit sort->activated(index);
    };
    std::vector<double> times;
    for (int round = 0; round < 6; ++round) {
        times.push_back(time_first_screen(shown, [&] { choose(1); }).first);
        QApplication::processEvents();
        time_first_screen(shown, [&] { choose(0); });
        QApplication::processEvents();
    }
    // The order the page makes off the window's thread once it holds its copy of the library, timed alone.
    const std::vector<LinkRow> rows = session.library().db().list_links();
    QElapsedTimer clock;
    clock.start();
    const std::size_t ordered = category_order(rows).size();
    const double order_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    std::printf(
        "{\"name\": \"%s\", \"ms\": %.1f, \"max_ms\": %.1f, \"first_ms\": %.1f, "
        "\"order_ms\": %.1f, \"rows\": %zu}\n",
        qPrintable(name), median(times), *std::max_element(times.begin(), times.end()), times.front(),
        order_ms, ordered);
    std::fflush(stdout);
    return 0;
}

// The Desktop view scrolled page by page from the top, pictures decoded as they come into view:
// each frame is the scroll step and the repaint of the window.
int run_scroll_case(const QString& dir, const QString& name)
{
    Session session(dir);
    Shown shown;
    show_page(shown, session, QStringLiteral("Desktop"));
    auto* scroll = shown.page->findChild<QScrollArea*>(QStringLiteral("scroll"));
    QScrollBar* bar = scroll->verticalScrollBar();
    std::vector<double> frames;
    for (int i = 0; i < 300 && bar->value() < bar->maximum(); ++i) {
        QElapsedTimer t;
        t.start();
        bar->setValue(bar->value() + bar->pageStep());
        flush_paint(&shown.window);
        frames.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        QApplication::processEvents();
    }
    std::printf(
        "{\"name\": \"%s\", \"frames\": %zu, \"frame_p95_ms\": %.2f, \"frame_median_ms\": %.2f, "
        "\"rss_mb\": %.1f}\n",
        qPrintable(name), frames.size(), percentile(frames, 0.95), median(frames), rss_mb());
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
        if (args[3] == QLatin1StringView("search")) {
            return run_search_rerender_case(args[2], args[4]);
        }
        if (args[3] == QLatin1StringView("sort_category")) {
            return run_sort_case(args[2], args[4]);
        }
        if (args[3] == QLatin1StringView("scroll")) {
            return run_scroll_case(args[2], args[4]);
        }
        return run_render_case(args[2], args[3], args[4]);
    }

    QTemporaryDir tmp;
    const QString small = QDir(tmp.path()).filePath(QStringLiteral("links1000"));
    const QString large = QDir(tmp.path()).filePath(QStringLiteral("links10000"));
    const QString huge = QDir(tmp.path()).filePath(QStringLiteral("links100000"));
    QDir().mkpath(small);
    QDir().mkpath(large);
    QDir().mkpath(huge);
    populate(small, 1000);
    populate(large, 10000);
    // PELLIO_BENCH_SMALL=1 leaves out the 100,000-link cases, which take minutes.
    const bool with_huge = !qEnvironmentVariableIsSet("PELLIO_BENCH_SMALL");
    if (with_huge) {
        populate_bulk(huge, 100000);
    }

    struct Case {
        const char* name;
        QString dir;
        const char* view;
    };
    const Case cases[] = {
        {"render_desktop_1000", small, "Desktop"},  {"render_list_1000", small, "List"},
        {"render_desktop_10000", large, "Desktop"}, {"render_list_10000", large, "List"},
        {"render_desktop_100000", huge, "Desktop"}, {"render_list_100000", huge, "List"},
        {"search_rerender_100000", huge, "search"}, {"sort_category_100000", huge, "sort_category"},
        {"scroll_100000", huge, "scroll"}};
    int status = 0;
    for (const Case& c : cases) {
        if (!with_huge && c.dir == huge) {
            continue;
        }
        // PELLIO_BENCH_CASES=name,name runs only those cases.
        const QString only = qEnvironmentVariable("PELLIO_BENCH_CASES");
        if (!only.isEmpty() && !only.split(QLatin1Char(',')).contains(QString::fromUtf8(c.name))) {
            continue;
        }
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
