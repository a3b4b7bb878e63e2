// Reading bookmark files as they come from outside: a running browser's places.sqlite with its
// newest rows in the write-ahead log, hostile HTML, and the progress and cancel of a read.
#include "pellio/core/bookmarks/bookmark_file.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <thread>
#ifdef Q_OS_LINUX
#include <sys/resource.h>
#endif

using namespace pellio;

namespace {

QString write_file(const QTemporaryDir& dir, const QString& name, const QByteArray& content)
{
    QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return path;
}

// Every file of a folder by name, with the digest of its bytes.
std::map<QString, QByteArray> folder_digest(const QString& folder)
{
    std::map<QString, QByteArray> out;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        QFile f(QDir(folder).filePath(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        out[name] = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
    return out;
}

// The browser's tables, as far as the reader reads them, with one toolbar bookmark.
void create_places(SQLite::Database& places)
{
    places.exec(R"(
      CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR);
      CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER DEFAULT NULL,
        parent INTEGER, position INTEGER, title LONGVARCHAR, dateAdded INTEGER, guid TEXT);
      INSERT INTO moz_bookmarks (id, type, parent, position, title, guid) VALUES
        (1, 2, 0, 0, '', 'root________'), (3, 2, 1, 1, 'toolbar', 'toolbar_____'),
        (7, 2, 3, 0, 'Reading', 'folder000001');
      INSERT INTO moz_places (id, url) VALUES (1, 'https://old.example/');
      INSERT INTO moz_bookmarks (id, type, fk, parent, position, title, dateAdded, guid) VALUES
        (20, 1, 1, 3, 1, 'Old', 1600000000000000, 'bm0000000001');
    )");
}

TEST(PlacesReading, NewestRowsInTheLogOfARunningBrowserAreReadAndItsFilesNeverTouched)
{
    // A running browser: the log is never checkpointed while it runs, so the newest bookmarks
    // live only in places.sqlite-wal; one browser also holds its database exclusively.
    for (const bool exclusive : {false, true}) {
        SCOPED_TRACE(exclusive ? "exclusive" : "shared");
        QTemporaryDir profile;
        const QString path = profile.filePath(QStringLiteral("places.sqlite"));
        SQLite::Database browser(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        if (exclusive) {
            browser.exec("PRAGMA locking_mode=EXCLUSIVE;");
        }
        browser.exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;");
        create_places(browser);
        browser.exec(R"(
          INSERT INTO moz_places (id, url) VALUES (2, 'https://new.example/'), (3, 'https://newer.example/');
          INSERT INTO moz_bookmarks (id, type, fk, parent, position, title, dateAdded, guid) VALUES
            (21, 1, 2, 7, 0, 'New', 1600000060000000, 'bm0000000002'),
            (22, 1, 3, 3, 2, 'Newer', 1600000120000000, 'bm0000000003');
        )");
        ASSERT_GT(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
        const auto before = folder_digest(profile.path());

        const BookmarkFile file = read_bookmark_file(path);
        EXPECT_EQ(file.format, BookmarkFormat::FirefoxPlaces);
        ASSERT_EQ(file.bookmarks.size(), 3U);
        EXPECT_EQ(file.bookmarks[0].title, "Old");
        EXPECT_EQ(file.bookmarks[1].title, "New");
        EXPECT_EQ(file.bookmarks[1].folder, QStringLiteral("Reading"));
        EXPECT_EQ(file.bookmarks[2].url, "https://newer.example/");
        EXPECT_EQ(file.bookmarks[2].folder, std::nullopt);
        // Byte for byte the same files, and no new ones beside them.
        EXPECT_EQ(folder_digest(profile.path()), before);
        // The browser goes on writing as before.
        browser.exec("INSERT INTO moz_places (id, url) VALUES (4, 'https://after.example/');");
    }
}

// One hostile pattern repeated to at least `bytes`, inside a bookmark list.
QByteArray hostile(const QByteArray& head, const QByteArray& unit, qsizetype bytes)
{
    QByteArray html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n" + head;
    html += unit.repeated(bytes / unit.size() + 1);
    html += "\n<DT><A HREF=\"https://end.example/\">End</A>\n</DL><p>\n";
    return html;
}

TEST(HostileHtml, EveryFileIsReadOrRefusedWithItsReason)
{
    constexpr qsizetype MIB = 1024 * 1024;
    QByteArray formatting_copies = "<div>";
    for (int i = 0; i < 400; ++i) {
        formatting_copies += "<b id=" + QByteArray::number(i) + ">";
    }
    formatting_copies += "</div>";
    const struct {
        const char* name;
        QByteArray html;
        const char* refusal;  // null: read, with the link at the end among the bookmarks
    } cases[] = {
        // "/>" closes only void elements; everything else stays open.
        {"div />", hostile("", "<div/>", MIB), "nest more than 1000 levels"},
        {"span />, 4 MiB", hostile("", "<span/>", 4 * MIB), "nest more than 1000 levels"},
        // An end tag with nothing of its name open is dropped by the parser.
        {"stray end tags", hostile("", "</x><div>", MIB), "nest more than 1000 levels"},
        {"stray end tags of other names", hostile("", "<div></span></i></td></table>", MIB),
         "nest more than 1000 levels"},
        // "<!-->" is a whole comment: what follows is not inside one.
        {"empty comment", hostile("<!-->", "<div>", MIB), "nest more than 1000 levels"},
        {"empty comments", hostile("", "<!--><div>", MIB), "nest more than 1000 levels"},
        {"dash comments", hostile("", "<!---><em>", MIB), "nest more than 1000 levels"},
        // A quote in a tag name or attribute name opens no quoted value.
        {"quote in a tag name", hostile("<x\">", "<div>", MIB), "nest more than 1000 levels"},
        {"quote in an attribute name", hostile("", "<div a\"=1>", MIB), "nest more than 1000 levels"},
        {"tables in cells", hostile("", "<table><tr><td>", MIB), "nest more than 1000 levels"},
        {"headings in terms", hostile("", "<h3><dt>", MIB), "nest more than 1000 levels"},
        {"paragraphs in tables", hostile("", "<p><table>", MIB), "nest more than 1000 levels"},
        {"svg elements", hostile("<svg>", "<g/>", MIB), "nest more than 1000 levels"},
        // Formatting elements closed by their block come back as copies before every later tag.
        {"re-opened formatting", hostile(formatting_copies, "<div>x</div>", MIB), "too tangled"},
        // The parser re-opens a link or a bold element closed by a paragraph before the next tag.
        {"links re-opened in objects", hostile("", "<object><p><a><p>", MIB), "nest more than 1000 levels"},
        {"bold re-opened in headings", hostile("", "><p><b><H3>", MIB), "nest more than 1000 levels"},
        // gumbo takes any element of a name it does not know for one of the end tag's.
        {"end tags of unknown names", hostile("", "<t></x><x>", MIB), "nest more than 1000 levels"},
        // Such an end tag closes an unknown element that would otherwise hide a heading from the
        // heading's end tag: each unit leaves one element open.
        {"unknown end tags between headings", hostile("", "<H6><M></AT><H6 ></H3><g>a</H3>", MIB),
         "nest more than 1000 levels"},
        {"unknown end tags between headings, 4 MiB", hostile("", "<H6><M></AT><H6 ></H3><g>a</H3>", 4 * MIB),
         "nest more than 1000 levels"},
        // Nested near the limit, then a tag every few bytes that makes the parser walk all of it.
        {"deep, then stray end tags", hostile(QByteArray("<span>").repeated(990), "</x>", MIB),
         "too tangled"},
        {"deep, then paragraphs", hostile(QByteArray("<div>").repeated(990), "<p>", MIB), "too tangled"},
        // Wide, not deep: read.
        {"nested 85 deep, then paragraphs", hostile(QByteArray("<span>").repeated(85), "<p>", MIB), nullptr},
        {"siblings", hostile("", "<div></div>", MIB), nullptr},
        {"unclosed links", hostile("", "<DT><A HREF=\"https://a.example/\">a\n", MIB), nullptr},
        {"a title a megabyte long", hostile("<DT><A HREF=\"https://t.example/\">", "&amp;<i>x</i>", MIB),
         nullptr},
        {"comments holding tags", hostile("", "<!-- <div><div> --><p>", MIB), nullptr},
        {"raw text holding tags", hostile("", "<title><div><span></title>", MIB), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GE(c.html.size(), MIB);
        try {
            const auto marks = parse_bookmark_html(c.html);
            EXPECT_EQ(c.refusal, nullptr) << "read " << marks.size() << " bookmarks";
            ASSERT_FALSE(marks.empty());
            EXPECT_EQ(marks.back().url, "https://end.example/");
        } catch (const BookmarkFileError& e) {
            ASSERT_NE(c.refusal, nullptr) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
        }
    }
}

// A folder heading without a name makes no folder, so its links land in no category.
TEST(HostileHtml, AFolderWithoutANameIsNoFolder)
{
    const QByteArray html =
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><H3></H3>\n<DL><p>\n"
        "<DT><A HREF=\"https://a.example/\">a</A>\n</DL><p>\n<DT><H3> \n </H3>\n<DL><p>\n"
        "<DT><A HREF=\"https://b.example/\">b</A>\n</DL><p>\n</DL><p>\n";
    const auto marks = parse_bookmark_html(html);
    ASSERT_EQ(marks.size(), 2u);
    for (const auto& mark : marks) {
        SCOPED_TRACE(mark.url.toStdString());
        EXPECT_EQ(mark.folder, std::nullopt);
    }
}

TEST(ReadProgressTest, ToldFromAWorkerThreadAndCancelledThere)
{
    QTemporaryDir dir;
    QByteArray html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";
    for (int i = 0; i < 60000; ++i) {
        html += "<DT><A HREF=\"https://site" + QByteArray::number(i) + ".example/\">Site</A>\n";
    }
    html += "</DL><p>\n";
    const QString path = write_file(dir, QStringLiteral("many.html"), html);
    const QByteArray json =
        R"({"roots": {"other": {"children": [)" +
        QByteArray(R"({"type": "url", "url": "https://j.example/", "name": "j"},)").repeated(30000) +
        R"({"type": "url", "url": "https://k.example/", "name": "k"}]}}})";
    const QString json_path = write_file(dir, QStringLiteral("Bookmarks"), json);

    for (const QString& file : {path, json_path}) {
        SCOPED_TRACE(file.toStdString());
        std::vector<std::pair<qint64, qint64>> seen;
        std::size_t count = 0;
        std::thread worker([&] {
            ReadOptions options;
            options.progress = [&](qint64 done, qint64 total) {
                seen.emplace_back(done, total);
                return true;
            };
            count = read_bookmark_file(file, options).bookmarks.size();
        });
        worker.join();
        EXPECT_GT(count, 30000U);
        ASSERT_GT(seen.size(), 3U);
        for (size_t i = 1; i < seen.size(); ++i) {
            EXPECT_GE(seen[i].first, seen[i - 1].first);
            EXPECT_EQ(seen[i].second, seen[0].second);
            EXPECT_LE(seen[i].first, seen[i].second);
        }

        // Answering false half way ends the read there.
        std::string outcome;
        std::thread canceller([&] {
            ReadOptions options;
            options.progress = [](qint64 done, qint64 total) { return done < total / 2; };
            try {
                read_bookmark_file(file, options);
                outcome = "read";
            } catch (const BookmarkReadCancelled& e) {
                outcome = e.what();
            }
        });
        canceller.join();
        EXPECT_EQ(outcome, "The import was cancelled.");
    }
}

TEST(ReadProgressTest, ACancelInsideTheParserLeavesItAtOnce)
{
    QByteArray html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";
    for (int i = 0; i < 60000; ++i) {
        html += "<DT><A HREF=\"https://site" + QByteArray::number(i) + ".example/\">Site</A>\n";
    }
    html += "</DL><p>\n";
    // Steps: the count up to the file's size, the parse at its size, then the walk. The parse
    // asks again and again while it runs; the third time it is told to stop.
    int asked_in_parse = 0;
    ReadOptions options;
    options.progress = [&](qint64 done, qint64) { return done != html.size() || ++asked_in_parse < 3; };
    EXPECT_THROW(parse_bookmark_html(html, options), BookmarkReadCancelled);
    EXPECT_EQ(asked_in_parse, 3);
    // Nothing of that parse is left over to disturb the next.
    EXPECT_EQ(parse_bookmark_html(html).size(), 60000U);
}

#ifdef Q_OS_LINUX
// A small file takes memory for its own size, not for the largest file there may be.
TEST(ReadMemory, ASmallFileIsReadWithinLittleMemory)
{
    QTemporaryDir dir;
    const QString html =
        write_file(dir, QStringLiteral("small.html"),
                   "<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><p><DT><A HREF=\"https://a.example/\">a</A></DL>");
    const QString json =
        write_file(dir, QStringLiteral("Bookmarks"),
                   R"({"roots": {"other": {"children": [{"type": "url", "url": "https://a.example/"}]}}})");
    // The address space this process holds now, plus 64 MiB to spare.
    QFile status(QStringLiteral("/proc/self/status"));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    qint64 vm_kib = 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:")) {
            vm_kib = line.mid(7).trimmed().split(' ').value(0).toLongLong();
        }
    }
    ASSERT_GT(vm_kib, 0);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(vm_kib + 64 * 1024) * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    std::size_t html_marks = 0;
    std::size_t json_marks = 0;
    std::string error;
    try {
        html_marks = read_bookmark_file(html).bookmarks.size();
        json_marks = read_bookmark_file(json).bookmarks.size();
    } catch (const std::exception& e) {
        error = e.what();
    }
    setrlimit(RLIMIT_AS, &saved);
    EXPECT_EQ(error, "");
    EXPECT_EQ(html_marks, 1U);
    EXPECT_EQ(json_marks, 1U);
}
#endif

}  // namespace
