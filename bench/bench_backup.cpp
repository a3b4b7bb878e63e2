// A backup of a library of 100,000 links (made in SQL), and a restore of that backup into the open
// library. Prints one JSON object per line: {"name": ..., "ms": <median>, "file_mb": <backup size>}.
#include "pellio/core/storage/backups.h"
#include "pellio/core/storage/db.h"
#include "pellio/core/storage/db_connection.h"

#include "bench_support.h"

#include <SQLiteCpp/Database.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

using namespace pellio::bench;

constexpr int RUNS = 5;

}  // namespace

int main(int /*argc*/, char** argv)
{
    // Beside the program, on a real disk: the copy is synced there as in the data folder.
    const QString home = QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath();
    QTemporaryDir dir(QDir(home).filePath(QStringLiteral("bench_backup_XXXXXX")));
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    pellio::Database db(dir.filePath(QStringLiteral("data.db")));
    connection_of(db).exec(
        "INSERT INTO categories(name, created_at) VALUES ('Work', '2024-05-01 12:00:00'), "
        "('Reading', '2024-05-01 12:00:00');"
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999) "
        "INSERT INTO links(title, url, category_id, image_path, created_at) "
        "SELECT 'Link number ' || i || ' about something', 'https://www.example' || i || '.com/page', "
        "CASE WHEN i % 10 = 0 THEN NULL ELSE 1 + i % 3 END, "
        "CASE WHEN i % 4 = 0 THEN 'images/' || i || '.png' END, '2024-05-01 12:00:00' FROM n;");

    pellio::BackupStore store(dir.path());
    std::vector<double> backup_ms;
    QString last;
    for (int run = 0; run < RUNS; ++run) {
        if (!last.isEmpty()) {
            QFile::remove(last);
        }
        const auto t0 = Clock::now();
        last = store.make_backup(pellio::BackupKind::Daily);
        backup_ms.push_back(ms_since(t0));
    }
    const double mb = static_cast<double>(QFileInfo(last).size()) / (1024.0 * 1024.0);
    std::printf("{\"name\": \"backup_100000\", \"ms\": %.1f, \"file_mb\": %.1f}\n", median(backup_ms), mb);

    const QString source = dir.filePath(QStringLiteral("saved.db"));
    QFile::rename(last, source);
    std::vector<double> restore_ms;
    for (int run = 0; run < RUNS; ++run) {
        const auto t0 = Clock::now();
        store.restore(db, source);
        restore_ms.push_back(ms_since(t0));
        // The copy each restore keeps is not part of the next one.
        QDir(store.dir()).removeRecursively();
    }
    if (db.list_links().size() != 100000) {
        std::fprintf(stderr, "unexpected row count\n");
        return 1;
    }
    std::printf("{\"name\": \"restore_100000\", \"ms\": %.1f, \"file_mb\": %.1f}\n", median(restore_ms), mb);
    return 0;
}
