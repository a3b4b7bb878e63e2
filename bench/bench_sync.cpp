// Sync through a shared folder, without a sync service between the two computers:
//   sync_first_merge_100000  a computer with an empty library merges another's 100,000 links and
//                            1,000 notes (run in a child process, so its peak memory is its own),
//                            and the size of the write-ahead log it leaves;
//   sync_one_change_100000   one link edited in a 100,000-link library: the bytes written to the
//                            folder, and the work on each side until the other computer has it.
// Prints one JSON object per line.
#include "pellio/core/storage/db.h"
#include "pellio/core/storage/db_connection.h"
#include "pellio/core/sync/sync_engine.h"
#include "pellio/core/sync/sync_files.h"

#include "bench_support.h"

#include <SQLiteCpp/Database.h>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

using namespace pellio;
using namespace pellio::bench;

constexpr int RUNS = 5;

QString db_of(const QString& dir)
{
    return QDir(dir).filePath(QStringLiteral("data.db"));
}

SyncEngine engine_of(const QString& root, const QString& name)
{
    const QString dir = QDir(root).filePath(name);
    return SyncEngine(db_of(dir), dir, QDir(root).filePath(QStringLiteral("shared")),
                      QStringLiteral("bench-") + name);
}

void fill(const QString& dir)
{
    QDir().mkpath(dir);
    Database db(db_of(dir));
    connection_of(db).exec(
        "INSERT INTO categories(name, created_at) VALUES ('Work', '2024-05-01 12:00:00'), "
        "('Reading', '2024-05-01 12:00:00');"
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999) "
        "INSERT INTO links(title, url, category_id, image_path, created_at) "
        "SELECT 'Link number ' || i || ' about something', 'https://www.example' || i || '.com/page', "
        "CASE WHEN i % 10 = 0 THEN NULL ELSE 1 + i % 3 END, NULL, '2024-05-01 12:00:00' FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999) "
        "INSERT INTO notes(content, color, pinned, pos_x, pos_y, created_at, updated_at) "
        "SELECT 'Note ' || i || ' with a few words of text', 'Yellow', i % 7 = 0, 40 + i % 50 * 20, "
        "40 + i / 50 * 20, '2024-05-01 12:00:00', '2024-05-01 12:00:00' FROM n;");
}

// The child: B's first exchange, merging everything A wrote.
int first_merge(const QString& root)
{
    QDir().mkpath(QDir(root).filePath(QStringLiteral("b")));
    // The read and check of A's file alone, to tell it from the merge into the database; its
    // records are let go before the merge, which reads the file again.
    double read_ms = 0;
    {
        const QString a_dir = QDir(root).filePath(QStringLiteral("shared/Pellio/bench-a"));
        const auto r0 = Clock::now();
        const auto content = sync::read_file(
            QDir(a_dir).filePath(sync::file_name(sync::FileType::changes, 1)), QStringLiteral("bench-a"));
        read_ms = ms_since(r0);
        if (!content.ok) {
            std::fprintf(stderr, "A's file does not read: %s\n", qPrintable(content.problem));
            return 1;
        }
    }
    SyncEngine b = engine_of(root, QStringLiteral("b"));
    const double rss_before = rss_mb();
    const double cpu0 = cpu_ms();
    const auto t0 = Clock::now();
    const SyncOutcome outcome = b.run(SyncRequest{});
    const double ms = ms_since(t0);
    if (outcome.problem != SyncOutcome::Problem::none || outcome.added.links.size() != 100000) {
        std::fprintf(stderr, "first merge failed: %s\n", qPrintable(outcome.detail));
        return 1;
    }
    // The write-ahead log the merge left beside the library, the engine's connection still open.
    const double wal_mb =
        static_cast<double>(
            QFileInfo(db_of(QDir(root).filePath(QStringLiteral("b"))) + QStringLiteral("-wal")).size()) /
        (1024.0 * 1024.0);
    std::printf(
        "{\"name\": \"sync_first_merge_100000\", \"ms\": %.1f, \"cpu_ms\": %.1f, \"peak_rss_mb\": %.1f, "
        "\"rss_before_mb\": %.1f, \"read_file_ms\": %.1f, \"wal_mb\": %.1f, \"links\": %zu, \"notes\": "
        "%zu}\n",
        ms, cpu_ms() - cpu0, peak_rss_mb(), rss_before, read_ms, wal_mb, outcome.added.links.size(),
        outcome.added.notes.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--first-merge") {
        return first_merge(QString::fromLocal8Bit(argv[2]));
    }
    // Beside the program, on a real disk: the files are synced to the disk as they would be.
    const QString home = QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath();
    QTemporaryDir root(QDir(home).filePath(QStringLiteral("bench_sync_XXXXXX")));
    if (!root.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    QDir().mkpath(root.filePath(QStringLiteral("shared")));
    fill(root.filePath(QStringLiteral("a")));
    SyncEngine a = engine_of(root.path(), QStringLiteral("a"));
    const auto t0 = Clock::now();
    const SyncOutcome exported = a.run(SyncRequest{});
    const double export_ms = ms_since(t0);
    std::printf("{\"name\": \"sync_first_export_100000\", \"ms\": %.1f, \"bytes_written\": %lld}\n",
                export_ms, static_cast<long long>(exported.bytes_written));

    std::fflush(stdout);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--first-merge"), root.path()});
    if (!child.waitForFinished(600000) || child.exitCode() != 0) {
        return 1;
    }
    std::fflush(stdout);

    SyncEngine b = engine_of(root.path(), QStringLiteral("b"));
    b.run(SyncRequest{});  // this engine's first exchange looks at every row
    Database db_a(db_of(root.filePath(QStringLiteral("a"))));
    std::vector<double> a_ms, b_ms;
    qint64 bytes = 0;
    for (int run = 0; run < RUNS; ++run) {
        const qint64 id = 1 + run * 997;
        db_a.update_link(id, QStringLiteral("Edited %1").arg(run),
                         QStringLiteral("https://edited.example/%1").arg(run), std::nullopt, std::nullopt);
        SyncRequest request;
        request.everything = false;
        request.changed.links = {id};
        auto t = Clock::now();
        const SyncOutcome sent = a.run(request);
        a_ms.push_back(ms_since(t));
        bytes = sent.bytes_written;
        request.changed.links.clear();
        t = Clock::now();
        const SyncOutcome got = b.run(request);
        b_ms.push_back(ms_since(t));
        if (got.edited.links.size() != 1) {
            std::fprintf(stderr, "the change did not arrive: %s\n", qPrintable(got.detail));
            return 1;
        }
    }
    std::printf(
        "{\"name\": \"sync_one_change_100000\", \"ms\": %.1f, \"writer_ms\": %.1f, \"reader_ms\": %.1f, "
        "\"bytes_written\": %lld}\n",
        median(a_ms) + median(b_ms), median(a_ms), median(b_ms), static_cast<long long>(bytes));
    return 0;
}
