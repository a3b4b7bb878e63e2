// Cost of the storage layer over the same statements run through the SQLite C API alone.
// Prints one JSON object per line: {"name": ..., "ms": <ours>, "raw_ms": <C API>}, medians.
#include "pellio/core/storage/db.h"
#include "pellio/core/storage/db_connection.h"
#include "pellio/core/storage/link_reader.h"

#include "bench_support.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

using namespace pellio::bench;

constexpr int LINKS = 10000;
constexpr int CATEGORIES = 20;
constexpr int LIST_RUNS = 101;
constexpr int ADD_RUNS = 301;

void check(int rc, sqlite3* db, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

// A connection set up the way the layer sets up its own: WAL, full sync, foreign keys, busy time-out.
sqlite3* raw_open(const std::string& path)
{
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), db,
          "open");
    sqlite3_busy_timeout(db, 5000);
    check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys = ON;",
                       nullptr, nullptr, nullptr),
          db, "pragmas");
    return db;
}

void raw_exec(sqlite3* db, const char* sql)
{
    check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql);
}

struct RawLink {
    sqlite3_int64 id;
    std::string title, url, image_path, created_at, category_name;
    bool has_image, has_category;
};

std::string text(sqlite3_stmt* st, int col)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(st, col))) : std::string();
}

// The list query of the layer, every column copied out of SQLite as a C++ program would keep it.
std::vector<RawLink> raw_list_links(sqlite3* db)
{
    sqlite3_stmt* st = nullptr;
    check(
        sqlite3_prepare_v2(db,
                           "SELECT l.id, l.title, l.url, l.image_path, l.created_at, c.name AS category_name "
                           "FROM links l LEFT JOIN categories c ON c.id = l.category_id ORDER BY l.id DESC;",
                           -1, &st, nullptr),
        db, "prepare list");
    std::vector<RawLink> rows;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        RawLink r;
        r.id = sqlite3_column_int64(st, 0);
        r.title = text(st, 1);
        r.url = text(st, 2);
        r.has_image = sqlite3_column_type(st, 3) != SQLITE_NULL;
        r.image_path = text(st, 3);
        r.created_at = text(st, 4);
        r.has_category = sqlite3_column_type(st, 5) != SQLITE_NULL;
        r.category_name = text(st, 5);
        rows.push_back(std::move(r));
    }
    check(rc, db, "step list");
    sqlite3_finalize(st);
    return rows;
}

// The statements of one add_link: a transaction around the insert.
void raw_add_link(sqlite3* db, const std::string& title, const std::string& url, sqlite3_int64 category_id,
                  const std::string& created_at)
{
    raw_exec(db, "BEGIN;");
    sqlite3_stmt* st = nullptr;
    check(
        sqlite3_prepare_v2(
            db, "INSERT INTO links(title, url, category_id, image_path, created_at) VALUES (?, ?, ?, ?, ?);",
            -1, &st, nullptr),
        db, "prepare insert");
    sqlite3_bind_text(st, 1, title.c_str(), static_cast<int>(title.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, url.c_str(), static_cast<int>(url.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 3, category_id);
    sqlite3_bind_null(st, 4);
    sqlite3_bind_text(st, 5, created_at.c_str(), static_cast<int>(created_at.size()), SQLITE_TRANSIENT);
    check(sqlite3_step(st), db, "insert");
    sqlite3_finalize(st);
    raw_exec(db, "COMMIT;");
}

}  // namespace

int main(int /*argc*/, char** argv)
{
    // Beside the program, on a real disk: commits cost an fsync there, as in the data folder.
    const QString home = QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath();
    QTemporaryDir dir(QDir(home).filePath(QStringLiteral("bench_db_XXXXXX")));
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }

    // The listing: one file with 10,000 links over 20 categories, one in ten without a category and one
    // in three with a picture, read alternately by the layer and by the C API.
    {
        const QString path = dir.filePath(QStringLiteral("list.db"));
        {
            pellio::Database db(path);
            for (int c = 1; c < CATEGORIES; ++c) {
                db.add_category(QStringLiteral("Category %1").arg(c));
            }
            std::vector<qint64> ids;
            for (const auto& row : db.list_categories()) {
                ids.push_back(row.id);
            }
            connection_of(db).exec("BEGIN;");  // filling only; the measured writes commit one by one
            for (int i = 0; i < LINKS; ++i) {
                const bool has_category = i % 10 != 0;
                const bool has_image = i % 3 == 0;
                SQLite::Statement st(connection_of(db),
                                     "INSERT INTO links(title, url, category_id, image_path, created_at) "
                                     "VALUES (?, ?, ?, ?, '2024-05-01 12:00:00');");
                st.bind(1, QStringLiteral("Link number %1 about something").arg(i).toStdString());
                st.bind(2,
                        QStringLiteral("https://www.example%1.com/path/to/page?id=%1").arg(i).toStdString());
                if (has_category) {
                    st.bind(3, static_cast<int64_t>(ids[static_cast<size_t>(i) % ids.size()]));
                }
                if (has_image) {
                    st.bind(4,
                            QStringLiteral("images/%1.png").arg(i, 32, 16, QLatin1Char('0')).toStdString());
                }
                st.exec();
            }
            connection_of(db).exec("COMMIT;");
        }
        pellio::Database ours(path);
        sqlite3* raw = raw_open(path.toStdString());
        std::vector<double> ours_ms, raw_ms;
        size_t sink = 0;
        for (int run = 0; run < LIST_RUNS; ++run) {
            auto t0 = Clock::now();
            sink += ours.list_links().size();
            ours_ms.push_back(ms_since(t0));
            t0 = Clock::now();
            sink += raw_list_links(raw).size();
            raw_ms.push_back(ms_since(t0));
        }
        sqlite3_close(raw);
        if (sink != size_t{2} * LIST_RUNS * LINKS) {
            std::fprintf(stderr, "unexpected row count\n");
            return 1;
        }
        std::printf("{\"name\": \"db_list_links_10000\", \"ms\": %.3f, \"raw_ms\": %.3f}\n", median(ours_ms),
                    median(raw_ms));
    }

    // One add_link each on two files of the same kind, alternating so that both see the same disk.
    {
        const QString ours_path = dir.filePath(QStringLiteral("add_ours.db"));
        const QString raw_path = dir.filePath(QStringLiteral("add_raw.db"));
        pellio::Database ours(ours_path);
        {
            pellio::Database prepare(raw_path);
        }
        sqlite3* raw = raw_open(raw_path.toStdString());
        const qint64 category = ours.list_categories()[0].id;
        std::vector<double> ours_ms, raw_ms;
        for (int run = 0; run < ADD_RUNS; ++run) {
            const std::string n = std::to_string(run);
            auto t0 = Clock::now();
            ours.add_link(QStringLiteral("Link number %1").arg(run),
                          QStringLiteral("www.example.com/%1").arg(run), category, std::nullopt);
            ours_ms.push_back(ms_since(t0));
            t0 = Clock::now();
            // What the layer adds itself (completed URL, timestamp) is made here too, in plain C++.
            char stamp[32];
            const std::time_t now = std::time(nullptr);
            std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::gmtime(&now));
            raw_add_link(raw, "Link number " + n, "https://www.example.com/" + n, category, stamp);
            raw_ms.push_back(ms_since(t0));
        }
        sqlite3_close(raw);
        std::printf("{\"name\": \"db_add_link\", \"ms\": %.3f, \"raw_ms\": %.3f}\n", median(ours_ms),
                    median(raw_ms));
    }

    // 100,000 links made in SQL: the whole list against the C API, and the links page's reader, whose
    // first batch is what a render waits for before its first chunk.
    {
        const QString path = dir.filePath(QStringLiteral("huge.db"));
        {
            pellio::Database db(path);
            connection_of(db).exec(
                "INSERT INTO categories(name, created_at) VALUES ('Work', '2024-05-01 12:00:00'), "
                "('Reading', '2024-05-01 12:00:00');"
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999) "
                "INSERT INTO links(title, url, category_id, image_path, created_at) "
                "SELECT 'Link number ' || i || ' about something', 'https://www.example' || i || "
                "'.com/page', "
                "CASE WHEN i % 10 = 0 THEN NULL ELSE 1 + i % 3 END, "
                "CASE WHEN i % 4 = 0 THEN 'images/' || i || '.png' END, '2024-05-01 12:00:00' FROM n;");
        }
        pellio::Database ours(path);
        sqlite3* raw = raw_open(path.toStdString());
        std::vector<double> ours_ms, raw_ms, first_ms, reader_ms;
        for (int run = 0; run < 7; ++run) {
            auto t0 = Clock::now();
            std::size_t read_rows = 0;
            {
                pellio::LinkReader reader(ours);
                std::vector<pellio::LinkRow> rows;
                reader.read(rows, 64);
                first_ms.push_back(ms_since(t0));
                while (reader.read(rows, 64)) {
                }
                read_rows = rows.size();
            }
            reader_ms.push_back(ms_since(t0));
            t0 = Clock::now();
            const std::size_t n = ours.list_links().size();
            ours_ms.push_back(ms_since(t0));
            t0 = Clock::now();
            const std::size_t m = raw_list_links(raw).size();
            raw_ms.push_back(ms_since(t0));
            if (n != 100000 || m != 100000 || read_rows != 100000) {
                std::fprintf(stderr, "unexpected row count\n");
                return 1;
            }
        }
        sqlite3_close(raw);
        std::printf("{\"name\": \"db_list_links_100000\", \"ms\": %.3f, \"raw_ms\": %.3f}\n", median(ours_ms),
                    median(raw_ms));
        std::printf("{\"name\": \"db_link_reader_100000\", \"first_batch_ms\": %.3f, \"ms\": %.3f}\n",
                    median(first_ms), median(reader_ms));
    }
    return 0;
}
