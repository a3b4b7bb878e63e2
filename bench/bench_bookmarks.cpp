// Bookmark import and export at the scale of a large browser profile.
// import_html_100000: a generated file of 100,000 bookmarks in 500 folders (10 % duplicates, 5 % not
// web addresses) into a library of 10,000 links; undo_import_100000: that import taken back in one
// step through the library's history (and redo_ms: made again); export_html_100000: a library of
// 100,000 links.
// Prints one JSON object per line, medians of three runs (wall and processor time); peak_rss_mb is
// the process's peak.
#include "bench_support.h"
#include "pellio/core/bookmarks/bookmark_export.h"
#include "pellio/core/bookmarks/bookmark_import.h"
#include "pellio/core/library/library.h"
#include "pellio/core/storage/db.h"
#include "pellio/core/storage/db_connection.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace pellio::bench;

// Must divide evenly by FOLDERS, since write_bookmark_file truncates the division, and by 20, the
// length of its address pattern. The counts checked after each import are written out for this
// value and change with it.
constexpr int BOOKMARKS = 100000;
constexpr int FOLDERS = 500;
constexpr int LIBRARY = 10000;
constexpr int EXPORT_LINKS = 100000;
constexpr int RUNS = 3;

// Fills a fresh library with `links` links in `categories` categories through one transaction.
void seed_library(const QString& path, int links, int categories)
{
    pellio::Database db(path);
    sqlite3* h = connection_of(db).getHandle();
    // Without an explicit transaction every insert below would commit on its own.
    sqlite3_exec(h, "BEGIN;", nullptr, nullptr, nullptr);
    sqlite3_stmt* cat = nullptr;
    sqlite3_prepare_v2(h, "INSERT INTO categories(name, created_at) VALUES (?, '2024-01-01 00:00:00');", -1,
                       &cat, nullptr);
    for (int c = 0; c < categories; ++c) {
        const std::string name = "Library folder " + std::to_string(c);
        // SQLITE_TRANSIENT makes SQLite take its own copy of the text, as the string ends with
        // this pass of the loop.
        sqlite3_bind_text(cat, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(cat);
        // A statement that has been stepped must be reset before it takes new values.
        sqlite3_reset(cat);
    }
    sqlite3_finalize(cat);
    sqlite3_stmt* link = nullptr;
    sqlite3_prepare_v2(h,
                       "INSERT INTO links(title, url, category_id, image_path, created_at) "
                       "VALUES (?, ?, ?, NULL, '2024-01-02 03:04:05');",
                       -1, &link, nullptr);
    for (int i = 0; i < links; ++i) {
        const std::string title = "Library link number " + std::to_string(i);
        const std::string url = "https://library" + std::to_string(i) + ".example.com/page";
        sqlite3_bind_text(link, 1, title.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(link, 2, url.c_str(), -1, SQLITE_TRANSIENT);
        if (i % 5 == 0) {
            // The null has to be bound: a reset keeps earlier bindings, so link 5 would otherwise
            // land in the category of link 4.
            sqlite3_bind_null(link, 3);
        } else {
            // Counts on the new library already holding category 1, so that the inserted ones
            // follow from 2. With 20 categories the ids run from 2 to 21, but 2, 7, 12 and 17 get
            // no links, because i % 20 is then a multiple of 5 and the branch above takes those.
            sqlite3_bind_int(link, 3, 2 + i % categories);
        }
        sqlite3_step(link);
        sqlite3_reset(link);
    }
    sqlite3_finalize(link);
    sqlite3_exec(h, "COMMIT;", nullptr, nullptr, nullptr);
}

// 5 % not web addresses, 5 % already in the library, 5 % repeated from earlier in the file.
void write_bookmark_file(const QString& path)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    std::string text =
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META HTTP-EQUIV=\"Content-Type\" "
        "CONTENT=\"text/html; charset=UTF-8\">\n<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n";
    const int per_folder = BOOKMARKS / FOLDERS;
    for (int f = 0; f < FOLDERS; ++f) {
        text += "    <DT><H3 ADD_DATE=\"1600000000\">Folder " + std::to_string(f) + "</H3>\n    <DL><p>\n";
        for (int j = 0; j < per_folder; ++j) {
            // Numbers the bookmarks through the whole file, not per folder: with 200 to a folder,
            // entry 7 of folder 3 is 607.
            const int i = f * per_folder + j;
            std::string url;
            // Each remainder covers one bookmark in twenty, 5,000 of the 100,000.
            switch (i % 20) {
                case 0:
                    url = "javascript:void(" + std::to_string(i) + ")";
                    break;
                case 1:
                    // The modulo keeps the number within the seeded library: bookmark 10,001
                    // points at library link 1. The 5,000 entries share 500 addresses, each used
                    // ten times.
                    url = "https://library" + std::to_string(i % LIBRARY) + ".example.com/page";
                    break;
                case 3:  // the one just before, which is an ordinary bookmark
                    // Bookmark 23 repeats site22, which the default branch wrote one entry
                    // earlier.
                    url = "https://site" + std::to_string(i - 1) +
                          ".example.org/article?id=" + std::to_string(i - 1);
                    break;
                default:
                    url = "https://site" + std::to_string(i) + ".example.org/article?id=" + std::to_string(i);
            }
            text += R"(        <DT><A HREF=")" + url + R"(" ADD_DATE=")" + std::to_string(1500000000 + i) +
                    R"(" LAST_MODIFIED="1600000000">Bookmark )" + std::to_string(i) + " &amp; friends</A>\n";
        }
        text += "    </DL><p>\n";
    }
    text += "</DL><p>\n";
    out.write(text.data(), static_cast<qint64>(text.size()));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString seeded = dir.filePath(QStringLiteral("seeded.db"));
    seed_library(seeded, LIBRARY, 20);
    const QString file = dir.filePath(QStringLiteral("bookmarks.html"));
    write_bookmark_file(file);

    std::vector<double> import_ms;
    std::vector<double> import_cpu_ms;
    for (int run = 0; run < RUNS; ++run) {
        // Every run needs an untouched copy, as a second import into the same library would meet
        // its own links as duplicates. The name changes too, because QFile::copy does not
        // overwrite.
        const QString path = dir.filePath(QStringLiteral("import%1.db").arg(run));
        QFile::copy(seeded, path);
        pellio::Database db(path);
        const auto start = Clock::now();
        const double cpu_start = cpu_ms();
        const pellio::ImportSummary summary = pellio::import_bookmark_file(db, file);
        import_ms.push_back(ms_since(start));
        import_cpu_ms.push_back(cpu_ms() - cpu_start);
        // Remainder 0 gives the 5,000 non-web entries, remainders 1 and 3 the 10,000 duplicates,
        // and the other seventeen the 85,000 imports. Any other result ends the program, so no
        // time is printed for different work.
        if (summary.imported != 85000 || summary.non_web != 5000 || summary.duplicates != 10000) {
            std::fprintf(stderr, "unexpected import: %d imported, %d duplicates, %d non-web\n",
                         summary.imported, summary.duplicates, summary.non_web);
            return 1;
        }
    }
    std::printf("{\"name\": \"import_html_100000\", \"ms\": %.1f, \"cpu_ms\": %.1f, \"peak_rss_mb\": %.1f}\n",
                median(import_ms), median(import_cpu_ms), peak_rss_mb());
    std::fflush(stdout);

    // Taking a whole import back is one step: every row it made goes in one transaction.
    {
        const QString path = dir.filePath(QStringLiteral("undo.db"));
        QFile::copy(seeded, path);
        pellio::Library library(path);
        // The file is read and the import made before the clock starts. The import is also the
        // last change before undo(), so that is the step taken back.
        const pellio::ImportSummary summary =
            library.import_bookmarks(pellio::read_bookmark_file(file).bookmarks);
        const auto start = Clock::now();
        const double cpu_start = cpu_ms();
        library.undo();
        const double undo_ms = ms_since(start);
        const double undo_cpu_ms = cpu_ms() - cpu_start;
        // Redo gets its own clock, started after both undo figures are taken; it has a step to
        // make again only because undo() came first.
        const auto again = Clock::now();
        library.redo();
        const double redo_ms = ms_since(again);
        // Undo and redo run once, so these are single measurements. The memory peak still includes
        // the import runs above.
        std::printf(
            "{\"name\": \"undo_import_100000\", \"ms\": %.1f, \"cpu_ms\": %.1f, \"redo_ms\": %.1f, "
            "\"links\": %d, \"peak_rss_mb\": %.1f}\n",
            undo_ms, undo_cpu_ms, redo_ms, summary.imported, peak_rss_mb());
        std::fflush(stdout);
    }

    const QString big = dir.filePath(QStringLiteral("export.db"));
    // A separate, larger library: 100,000 links over 500 categories, made before any timing.
    seed_library(big, EXPORT_LINKS, FOLDERS);
    pellio::Database db(big);
    std::vector<double> export_ms;
    std::vector<double> export_cpu_ms;
    for (int run = 0; run < RUNS; ++run) {
        const auto start = Clock::now();
        const double cpu_start = cpu_ms();
        // The runs share one open database and one output path, and the returned count confirms
        // that each wrote the full library.
        const int count = pellio::export_bookmarks(db, dir.filePath(QStringLiteral("out.html")));
        export_ms.push_back(ms_since(start));
        export_cpu_ms.push_back(cpu_ms() - cpu_start);
        if (count != EXPORT_LINKS) {
            std::fprintf(stderr, "exported %d links\n", count);
            return 1;
        }
    }
    std::printf("{\"name\": \"export_html_100000\", \"ms\": %.1f, \"cpu_ms\": %.1f}\n", median(export_ms),
                median(export_cpu_ms));
    return 0;
}
