// Bookmark files of the three browser formats imported into real databases in temporary folders,
// and the export read back.
#include "pellio/core/bookmarks/bookmark_export.h"
#include "pellio/core/bookmarks/bookmark_file.h"
#include "pellio/core/bookmarks/bookmark_import.h"
#include "pellio/core/bookmarks/canonical_url.h"
#include "pellio/core/storage/db.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <ranges>
#include <tuple>

using namespace pellio;

namespace {

// title, url, category, created_at
using Row = std::tuple<QString, QString, QString, QString>;

// Fixture for the tests that need a library. GoogleTest builds a new object for each test, so a
// test starts with its own folder and its own empty set of links.
class BookmarkTest : public ::testing::Test {
protected:
    // Must stay declared before db: the database path is built from it, and members are destroyed
    // in reverse order, so the database closes before its folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<Database> db = std::make_unique<Database>(dir.filePath(QStringLiteral("data.db")));

    // Puts a file into the test's folder and returns its full path. The QFile is closed and
    // flushed when it goes out of scope, so the content is on disk once the caller has the path.
    QString write(const QString& name, const QByteArray& content)
    {
        QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }

    // Every link, oldest first.
    std::vector<Row> rows(Database& from)
    {
        std::vector<Row> out;
        const auto links = from.list_links();
        // list_links() gives the newest link first, so walking it backwards yields the order of
        // insertion.
        for (const auto& link : std::views::reverse(links)) {
            // A link without a category is shown as "-", which lets the tests compare plain
            // strings instead of optionals.
            out.emplace_back(link.title, link.url, link.category_name.value_or(QStringLiteral("-")),
                             link.created_at);
        }
        return out;
    }
    std::vector<Row> rows() { return rows(*db); }

    QStringList category_names()
    {
        QStringList names;
        for (const auto& c : db->list_categories()) {
            names << c.name;
        }
        return names;
    }

    // The rows of the file as a separate connection reads them.
    std::vector<std::string> file_rows()
    {
        // A second, read-only connection sees committed data only. Changes left pending on the
        // connection in db would not show here, so comparing two snapshots tests what really
        // reached the file.
        SQLite::Database raw(dir.filePath(QStringLiteral("data.db")).toStdString(), SQLite::OPEN_READONLY);
        std::vector<std::string> out;
        // Both halves of the UNION need six columns, so categories fill the url and category
        // places with '' and 0. Sorting by kind and then id gives a fixed order, which makes two
        // snapshots comparable with ==.
        SQLite::Statement q(
            raw,
            "SELECT 'link', id, title, url, COALESCE(category_id, 0), created_at FROM links "
            "UNION ALL SELECT 'cat', id, name, '', 0, created_at FROM categories ORDER BY 1, 2;");
        while (q.executeStep()) {
            std::string row;
            for (int i = 0; i < 6; ++i) {
                // The bar marks where a column ends, so that "ab" followed by "c" does not look
                // like "a" followed by "bc".
                row += q.getColumn(i).getString() + "|";
            }
            out.push_back(row);
        }
        return out;
    }
};

// Twelve links with mixed-case tags, unclosed <DT> and <p>, character references, a folder name
// used at two depths, and dates that are missing, malformed, negative or in milliseconds. Links
// directly under the toolbar or "Other Bookmarks" are expected without a category; deeper ones
// take the name of their nearest folder.
const char* const HTML_FIXTURE = R"html(<!DOCTYPE NETSCAPE-Bookmark-file-1>
<!-- This is an automatically generated file. -->
<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=UTF-8">
<TITLE>Bookmarks</TITLE>
<H1>Bookmarks Menu</H1>
<DL><p>
    <DT><A HREF="https://menu.example/" ADD_DATE="1600000000">On the menu</A>
    <DT><H3 ADD_DATE="1" PERSONAL_TOOLBAR_FOLDER="true">Bookmarks Toolbar</H3>
    <DL><p>
        <dt><a href="https://toolbar.example/a" add_date="1600000100">  Toolbar link  </a>
        <DT><H3>Work</H3>
        <DL><p>
            <DT><A HREF="https://work.example/?a=1&amp;b=2" ADD_DATE="1600000200">Tom &amp; Jerry &lt;3</A>
            <DT><A HREF="javascript:alert(1)">Bookmarklet</A>
            <DT><A HREF="place:sort=8">Recent</A>
            <DT><A HREF="file:///etc/hosts">Hosts</A>
            <DT><H3>Projects</H3>
            <DL><p>
                <DT><H3>Work</H3>
                <DL><p>
                    <DT><A HREF="https://deep.example/x" ADD_DATE="not a date">Deep</A>
                </DL><p>
                <DT><A HREF="HTTPS://WORK.EXAMPLE:443?a=1&amp;b=2" ADD_DATE="1600000300">Same as Tom</A>
                <DT><A HREF="https://ms.example/" ADD_DATE="1600000400000">Milliseconds</A>
            </DL><p>
        </DL><p>
    </DL><p>
    <DT><H3 ADD_DATE="1600000000" LAST_MODIFIED="1600000001">Other Bookmarks</H3>
    <DL><p>
        <DT><A HREF="https://existing.example">Already there</A>
        <DT><A HREF="https://untitled.example/page" ADD_DATE="1600000500"></A>
        <DT><A HREF="https://Z.example/" ADD_DATE="-7">Negative date</A>
    </DL><p>
</DL><p>
)html";

TEST_F(BookmarkTest, HtmlFileMapsFoldersTitlesTimesAndSkipsDuplicatesAndNonWebAddresses)
{
    db->add_link(QStringLiteral("Old"), QStringLiteral("https://EXISTING.example:443/"), std::nullopt,
                 std::nullopt);
    const QString path = write(QStringLiteral("bookmarks.html"), HTML_FIXTURE);

    const auto file = read_bookmark_file(path);
    EXPECT_EQ(file.format, BookmarkFormat::Html);
    // Taken before the import, while "Old" is the sole link. The stored times are text with the
    // year first and fixed widths, so comparing them as strings further down also compares them as
    // times.
    const QString before_import = std::get<3>(rows().back());
    const ImportSummary summary = import_bookmark_file(*db, path);

    // The three link counts add up to the twelve in the fixture: 7 imported, 2 duplicates and 3
    // with javascript:, place: or file: addresses.
    EXPECT_EQ(summary.imported, 7);
    EXPECT_EQ(summary.new_categories, 2);  // "Work", at two depths, is one category
    EXPECT_EQ(summary.duplicates, 2);      // one in the file, one already in the library
    EXPECT_EQ(summary.non_web, 3);

    std::map<QString, Row> by_url;
    for (const Row& row : rows()) {
        by_url[std::get<1>(row)] = row;
    }
    // The ASSERT leaves just this lambda, so later calls still run. It also guards the lookup
    // below it, since operator[] on a missing address would insert an empty row and report
    // confusing differences. A null time skips the time check.
    auto expect = [&](const char* url, const char* title, const char* category, const char* time) {
        SCOPED_TRACE(url);
        ASSERT_EQ(by_url.count(QString::fromUtf8(url)), 1u);
        const Row& row = by_url[QString::fromUtf8(url)];
        EXPECT_EQ(std::get<0>(row), QString::fromUtf8(title));
        EXPECT_EQ(std::get<2>(row), QString::fromUtf8(category));
        if (time) {
            EXPECT_EQ(std::get<3>(row), QString::fromUtf8(time));
        }
    };
    expect("https://menu.example/", "On the menu", "-", "2020-09-13 12:26:40");
    expect("https://toolbar.example/a", "Toolbar link", "-", "2020-09-13 12:28:20");
    expect("https://work.example/?a=1&b=2", "Tom & Jerry <3", "Work", "2020-09-13 12:30:00");
    expect("https://deep.example/x", "Deep", "Work", nullptr);
    // 1600000400000 is taken as milliseconds, giving 1600000400 s, or 12:33:20. The category is
    // "Projects" because the link follows the close of the inner "Work" folder.
    expect("https://ms.example/", "Milliseconds", "Projects", "2020-09-13 12:33:20");
    // An empty title is replaced by the host name.
    expect("https://untitled.example/page", "untitled.example", "-", "2020-09-13 12:35:00");
    // The address is stored as the file spells it, capital Z included; the lower-case key serves
    // comparison and does not replace it.
    expect("https://Z.example/", "Negative date", "-", nullptr);
    // Missing and odd times become the import's time, which is not before the library's own link.
    EXPECT_GE(std::get<3>(by_url[QStringLiteral("https://deep.example/x")]), before_import);
    // "General" was in the library before the import, which is why it is listed here but not
    // counted in new_categories. The toolbar and "Other Bookmarks" folders add no category.
    EXPECT_EQ(category_names(), (QStringList{"General", "Projects", "Work"}));

    // Oldest first in id order, so "Newest" lists the newest bookmark first.
    const auto links = db->list_links();
    // The listing follows insertion, not dates: "On the menu" is dated 2020 and still ranks as
    // newer than "Old", which was added first.
    EXPECT_EQ(links.back().title, "Old");
    EXPECT_EQ(links[links.size() - 2].title, "On the menu");

    // A second import of the same file adds nothing.
    const auto again = import_bookmark_file(*db, path);
    EXPECT_EQ(again.imported, 0);
    // The 12 links less 3 non-web ones leave 9, and now all of them match a stored link, including
    // the pair that shares one address. The library stays at "Old" plus 7.
    EXPECT_EQ(again.duplicates, 9);
    EXPECT_EQ(db->list_links().size(), 8u);
}

TEST_F(BookmarkTest, ChromiumJsonRootsFoldersAndTimesSince1601)
{
    // Five links in three roots. The root folders' own names must not become categories, while
    // "News" and "Tech" must. The checksum is just "x", so the import cannot depend on a matching
    // one.
    const QByteArray json = R"({
      "checksum": "x", "version": 1,
      "roots": {
        "bookmark_bar": {"type": "folder", "name": "Bookmarks bar", "children": [
          {"type": "url", "name": "Bar link", "url": "https://bar.example/", "date_added": "13245000000000000"},
          {"type": "folder", "name": "News", "children": [
            {"type": "url", "name": "Paper", "url": "http://paper.example:80", "date_added": "0"},
            {"type": "folder", "name": "Tech", "children": [
              {"type": "url", "name": " ", "url": "https://tech.example/a#b"}
            ]}
          ]}
        ]},
        "other": {"type": "folder", "name": "Other bookmarks", "children": [
          {"type": "url", "name": "Chrome page", "url": "chrome://settings"},
          {"type": "url", "name": "Bar again", "url": "https://BAR.example"}
        ]},
        "synced": {"type": "folder", "name": "Mobile bookmarks", "children": []}
      }
    })";
    // The name has no extension, so the format cannot be told from one.
    const QString path = write(QStringLiteral("Bookmarks"), json);
    EXPECT_EQ(read_bookmark_file(path).format, BookmarkFormat::ChromiumJson);
    const ImportSummary summary = import_bookmark_file(*db, path);
    EXPECT_EQ(summary.imported, 3);
    EXPECT_EQ(summary.new_categories, 2);
    EXPECT_EQ(summary.duplicates, 1);
    EXPECT_EQ(summary.non_web, 1);
    const auto all = rows();
    // An ASSERT, because the lines below index into the vector and must not run on a shorter one.
    ASSERT_EQ(all.size(), 3u);
    // 13245000000000000 us after 1601 is 1600526400 s after 1970.
    EXPECT_EQ(all[0], (Row{"Bar link", "https://bar.example/", "-", "2020-09-19 14:40:00"}));
    // "Paper" sits beside the folder "Tech", not in it, so it belongs to "News".
    EXPECT_EQ(std::get<2>(all[1]), "News");
    // A title of blanks counts as empty and gives way to the host name.
    EXPECT_EQ(std::get<0>(all[2]), "tech.example");
    EXPECT_EQ(std::get<2>(all[2]), "Tech");
}

// The browser's tables, as far as the import reads them.
void build_places(const QString& path)
{
    // The connection closes when the function returns, so callers can hash, copy or cut a finished
    // file.
    SQLite::Database places(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // Rows of type 2 are folders and rows of type 1 are bookmarks, whose fk points at the address
    // in moz_places. Bookmark 22 lies in folder 8 beneath "tags" and points at the same place as
    // bookmark 20: it is a tag on that page, not a second bookmark. dateAdded is in microseconds,
    // so 1600000060000000 means 1600000060 s.
    places.exec(R"(
      CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR, rev_host LONGVARCHAR,
        visit_count INTEGER DEFAULT 0, hidden INTEGER DEFAULT 0 NOT NULL, typed INTEGER DEFAULT 0 NOT NULL,
        frecency INTEGER DEFAULT -1 NOT NULL, last_visit_date INTEGER, guid TEXT, foreign_count INTEGER DEFAULT 0 NOT NULL,
        url_hash INTEGER DEFAULT 0 NOT NULL, description TEXT, preview_image_url TEXT, origin_id INTEGER);
      CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER DEFAULT NULL, parent INTEGER,
        position INTEGER, title LONGVARCHAR, keyword_id INTEGER, folder_type TEXT, dateAdded INTEGER,
        lastModified INTEGER, guid TEXT, syncStatus INTEGER NOT NULL DEFAULT 0,
        syncChangeCounter INTEGER NOT NULL DEFAULT 1);
      INSERT INTO moz_bookmarks (id, type, parent, position, title, guid) VALUES
        (1, 2, 0, 0, '', 'root________'), (2, 2, 1, 0, 'menu', 'menu________'),
        (3, 2, 1, 1, 'toolbar', 'toolbar_____'), (4, 2, 1, 2, 'tags', 'tags________'),
        (5, 2, 1, 3, 'unfiled', 'unfiled_____'), (6, 2, 1, 4, 'mobile', 'mobile______'),
        (7, 2, 3, 0, 'Reading', 'folder000001'), (8, 2, 4, 0, 'sometag', 'tagfolder001');
      INSERT INTO moz_places (id, url, title) VALUES
        (1, 'https://fx.example/', 'Page title'), (2, 'https://read.example/article', NULL),
        (3, 'place:type=6', NULL), (4, 'https://mobile.example/', NULL);
      INSERT INTO moz_bookmarks (id, type, fk, parent, position, title, dateAdded, guid) VALUES
        (20, 1, 1, 3, 1, 'On the toolbar', 1600000000000000, 'bm0000000001'),
        (21, 1, 2, 7, 0, 'An article', 1600000060000000, 'bm0000000002'),
        (22, 1, 1, 8, 0, NULL, 1600000000000000, 'bm0000000003'),
        (23, 1, 3, 2, 0, 'Most visited', 1600000000000000, 'bm0000000004'),
        (24, 1, 4, 6, 0, '', NULL, 'bm0000000005');
    )");
}

TEST_F(BookmarkTest, PlacesDatabaseIsReadWhileTheBrowserHoldsItsWriteLockAndNeverWritten)
{
    const QString path = dir.filePath(QStringLiteral("places.sqlite"));
    build_places(path);
    // Hashes the whole file by content, so a single byte written to it by the import would change
    // the result.
    auto digest = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    };
    const QByteArray before = digest();

    // The running browser: an exclusive lock keeps every ordinary reader out.
    SQLite::Database browser(path.toStdString(), SQLite::OPEN_READWRITE);
    // BEGIN EXCLUSIVE takes the lock at once instead of waiting for the first write. It is held
    // from here on, so the import below has to cope with it.
    browser.exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;");
    // Leaves a change pending, as a browser in the middle of a write would. It is rolled back
    // before the second digest, so the two digests compare the same content.
    browser.exec("UPDATE moz_bookmarks SET lastModified = 1 WHERE id = 20;");

    const ImportSummary summary = import_bookmark_file(*db, path);
    browser.exec("ROLLBACK;");

    // Of the five bookmark rows, 20, 21 and 24 are imported and 23 is a place: query. Row 22, the
    // tag, is in neither count.
    EXPECT_EQ(summary.imported, 3);
    EXPECT_EQ(summary.non_web, 1);
    EXPECT_EQ(summary.new_categories, 1);
    const auto all = rows();
    ASSERT_EQ(all.size(), 3u);
    // The bookmark's own title is used, not the 'Page title' stored with the address.
    EXPECT_EQ(all[0], (Row{"On the toolbar", "https://fx.example/", "-", "2020-09-13 12:26:40"}));
    EXPECT_EQ(all[1], (Row{"An article", "https://read.example/article", "Reading", "2020-09-13 12:27:40"}));
    // Bookmark 24 has an empty title and its place has none, so the host name steps in. Its folder
    // "mobile" is one of the browser's roots and gives no category.
    EXPECT_EQ(std::get<0>(all[2]), "mobile.example");
    EXPECT_EQ(std::get<2>(all[2]), "-");
    EXPECT_EQ(digest(), before);
}

TEST_F(BookmarkTest, DamagedTruncatedOversizedAndForeignFilesChangeNothing)
{
    // With a link already stored, the snapshots would reveal lost or altered rows as well as added
    // ones.
    db->add_link(QStringLiteral("Keep"), QStringLiteral("https://keep.example/"), std::nullopt, std::nullopt);
    const auto before = file_rows();

    const QByteArray html(HTML_FIXTURE);
    const QByteArray json =
        R"({"roots": {"other": {"children": [{"type": "url", "url": "https://a.example/"}]}}})";
    QFile big(dir.filePath(QStringLiteral("big.html")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // The opening matches a real bookmark file, so it is the size, one byte over the limit, that
    // has to cause the refusal.
    big.write("<!DOCTYPE NETSCAPE-Bookmark-file-1>");
    ASSERT_TRUE(big.resize(MAX_BOOKMARK_FILE_BYTES + 1));  // sparse: no disk space used
    big.close();
    {
        // The inner block closes this connection before the import opens the file. The result is a
        // sound SQLite database that merely lacks the browser's tables.
        SQLite::Database other(dir.filePath(QStringLiteral("other.sqlite")).toStdString(),
                               SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        other.exec("CREATE TABLE t (x); INSERT INTO t VALUES (1);");
    }
    QByteArray cut_places;
    {
        const QString full = dir.filePath(QStringLiteral("full.sqlite"));
        build_places(full);
        QFile f(full);
        f.open(QIODevice::ReadOnly);
        cut_places = f.readAll();
        // The first half keeps the SQLite header, so the file still looks like a database but has
        // lost pages that the header counts.
        cut_places.truncate(cut_places.size() / 2);
    }

    // The write() calls run while the array is being built, so the files exist before the loop
    // starts. Each reason is a piece of the expected message. The JSON is cut by its last 5
    // characters, }]}}}, which leaves the text ending right after the address.
    const struct {
        const char* name;
        QString path;
        const char* reason;
    } cases[] = {
        {"truncated html", write("cut.html", html.left(html.size() * 2 / 3)), "truncated"},
        {"truncated json", write("cut.json", json.left(json.size() - 5)), "damaged or truncated"},
        {"truncated places", write("cut.sqlite", cut_places), "damaged or truncated"},
        {"json without roots", write("other.json", R"({"name": "x"})"), "no \"roots\""},
        {"plain text", write("notes.txt", "just some text\n"), "not a bookmark file"},
        {"ordinary web page",
         write("page.html", "<html><body><a href=\"https://x.example\">x</a></body></html>"),
         "not a bookmark file"},
        {"empty", write("empty.html", ""), "empty"},
        {"nested without end",
         write("deep.html", "<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><p>" +
                                QByteArray("<div>").repeated(200000) +
                                "<DT><A HREF=\"https://deep.example/\">d</A></DL>"),
         "nest more than 1000 levels"},
        {"other database", dir.filePath(QStringLiteral("other.sqlite")), "not a browser's places.sqlite"},
        {"oversized", dir.filePath(QStringLiteral("big.html")), "larger than 256 MiB"},
        {"missing", dir.filePath(QStringLiteral("nowhere.html")), "does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            import_bookmark_file(*db, c.path);
            // Reached if the import returns normally. An exception of another type passes the
            // handler and fails the test as well.
            ADD_FAILURE() << "no error";
        } catch (const BookmarkFileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        // Checked after each case, so that the trace names the file that changed the library.
        EXPECT_EQ(file_rows(), before);
    }
}

TEST_F(BookmarkTest, DeepButRealFolderTreesAreRead)
{
    // 400 folders inside each other, with the unclosed <DT> and <p> of real files on every level.
    QByteArray html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";
    // If <DT>, <DL> and <p> all counted as open on each level, 400 folders would come to 1200,
    // beyond the 1000 levels at which the damaged file above is refused. A plain count of unclosed
    // tags would therefore reject this valid tree.
    for (int i = 0; i < 400; ++i) {
        html += "<DT><H3>f" + QByteArray::number(i) + "</H3>\n<DL><p>\n";
    }
    html += "<DT><A HREF=\"https://deep.example/\" ADD_DATE=\"1\">Deep</A>\n";
    // Runs 401 times: 400 folder lists and the outer list opened before the loop.
    for (int i = 0; i <= 400; ++i) {
        html += "</DL><p>\n";
    }
    const auto marks = parse_bookmark_html(html);
    ASSERT_EQ(marks.size(), 1U);
    // Folders are numbered from 0, so the innermost of 400 is f399, and that one names the
    // bookmark's folder.
    EXPECT_EQ(marks[0].folder, QStringLiteral("f399"));
}

TEST_F(BookmarkTest, CancellingHalfWayLeavesTheLibraryAsItWas)
{
    db->add_link(QStringLiteral("Keep"), QStringLiteral("https://keep.example/"), std::nullopt, std::nullopt);
    const auto before = file_rows();
    std::vector<Bookmark> many;
    many.reserve(2000);
    for (int i = 0; i < 2000; ++i) {
        // 2000 different addresses spread over 7 folders, so the interrupted import has categories
        // as well as links to take back.
        many.push_back(Bookmark{QStringLiteral("https://site%1.example/").arg(i),
                                QStringLiteral("Site %1").arg(i), QStringLiteral("Folder %1").arg(i % 7),
                                1600000000 + i, QString()});
    }
    ImportOptions options;
    qint64 last_done = 0;
    // Returning false asks the import to stop. With a total of 2000 the answer turns false when
    // done reaches 1000.
    options.progress = [&](qint64 done, qint64 total) {
        EXPECT_EQ(total, 2000);
        last_done = done;
        return done < total / 2;
    };
    EXPECT_THROW(import_bookmarks(*db, many, options), ImportCancelled);
    // Exactly 1000 shows that progress was reported at that point and that no further report came
    // after the refusal.
    EXPECT_EQ(last_done, 1000);
    EXPECT_EQ(file_rows(), before);
    // The connection stays usable, and the same import then goes through.
    options.progress = nullptr;
    // All 2000 count as imported, so none of the first attempt's links remained to be taken for
    // duplicates.
    EXPECT_EQ(import_bookmarks(*db, many, options).imported, 2000);
}

TEST_F(BookmarkTest, ExportThenImportIntoAnEmptyLibraryGivesTheSameRows)
{
    const QString html = write(QStringLiteral("in.html"), HTML_FIXTURE);
    // The library to export starts with the fixture's 7 links; the 9 below bring it to 16.
    import_bookmark_file(*db, html);
    // title, url, category (empty: none)
    const struct {
        const char* title;
        const char* url;
        const char* category;
    } rows_in[] = {
        {"Quotes \"q\" & 'a' <b>", "https://q.example/?x=\"1\"&y=<2>", "R&D <\"lab\">"},
        {"عربي", "https://ar.example/صفحة", ""},
        // "&" that starts a character reference when read back unescaped.
        {"&amp; stays literal", "https://amp.example/?a=1&amp;b=2", "&amp; and &lt;"},
        {"&copy; and &copy=", "https://copy.example/?x=1&copy=2&reg=3&lt", "&copy"},
        {"&#38; &#x26; &", "https://num.example/?q=&#38;&n=&#x26;", ""},
        // Categories named like a browser's root folders stay categories.
        {"Under other", "https://other.example/", "Other Bookmarks"},
        {"Under the bar", "https://bar.example/", "Bookmarks bar"},
        {"Under favorites", "https://fav.example/", "Favorites bar"},
        {"Under the toolbar", "https://toolbar2.example/", "Bookmarks Toolbar"},
    };
    for (const auto& r : rows_in) {
        std::optional<qint64> category;
        // Tests the first character, not the pointer: an empty string means no category.
        if (*r.category != 0) {
            const QString name = QString::fromUtf8(r.category);
            // Looks the name up and sets category by reference, leaving it unset when nothing
            // matches. It runs again after add_category() to fetch the new id.
            auto find = [&] {
                for (const auto& c : db->list_categories()) {
                    if (c.name == name) {
                        category = c.id;
                    }
                }
            };
            find();
            if (!category) {
                db->add_category(name);
                find();
            }
        }
        db->add_link(QString::fromUtf8(r.title), QString::fromUtf8(r.url), category, std::nullopt);
    }

    const QString out = dir.filePath(QStringLiteral("export.html"));
    ExportOptions options;
    int icons_asked = 0;
    options.icon_png = [&](const QString&) {
        ++icons_asked;
        return QByteArray();
    };
    // The return value is the number of links exported, here 16.
    EXPECT_EQ(export_bookmarks(*db, out, options), static_cast<int>(db->list_links().size()));

    QTemporaryDir other;
    // A separate folder keeps this library apart from the exported one, so any row in it must have
    // come through the file.
    Database fresh(QDir(other.path()).filePath(QStringLiteral("data.db")));
    const ImportSummary summary = import_bookmark_file(fresh, out);
    EXPECT_EQ(summary.duplicates, 0);
    EXPECT_EQ(summary.non_web, 0);
    // Takes its argument by value and sorts the copy. The export may arrange links differently
    // from the source, so the rows are compared without regard to order, but with title, address,
    // category and time.
    auto sorted = [](std::vector<Row> r) {
        std::sort(r.begin(), r.end());
        return r;
    };
    EXPECT_EQ(sorted(rows(fresh)), sorted(rows()));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("export*")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("export.html")});
}

TEST_F(BookmarkTest, FailedExportLeavesNoFile)
{
    // The parent folder does not exist, so the file cannot be created there.
    const QString out = dir.filePath(QStringLiteral("missing-folder/export.html"));
    EXPECT_THROW(export_bookmarks(*db, out), std::runtime_error);
    EXPECT_FALSE(QFile::exists(out));
    // A folder in the way: the earlier content under that name is untouched.
    const QString blocked = dir.filePath(QStringLiteral("blocked.html"));
    // A folder already holds the target name, so the finished export cannot take its place.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("blocked.html")));
    EXPECT_THROW(export_bookmarks(*db, blocked), std::runtime_error);
    EXPECT_TRUE(QFileInfo(blocked).isDir());
}

TEST(CanonicalUrl, KeysAndWebAddresses)
{
    // The key lowers the case of scheme and host, drops an empty port or the scheme's default one,
    // and gives an empty path a slash. User name, path, query and fragment keep their case. Port
    // 443 stays under http because it is the default of https.
    const struct {
        const char* url;
        const char* key;
        bool web;
    } cases[] = {
        {"HTTPS://Example.COM", "https://example.com/", true},
        {"https://example.com:443/a", "https://example.com/a", true},
        {"http://example.com:80", "http://example.com/", true},
        {"http://example.com:443/", "http://example.com:443/", true},
        {"https://example.com:/x", "https://example.com/x", true},
        {"https://User:Pw@Example.com/Path?Q=A#F", "https://User:Pw@example.com/Path?Q=A#F", true},
        {"https://[::1]:443/", "https://[::1]/", true},
        {"https://example.com/A%20b", "https://example.com/A%20b", true},
        {"https://example.com?q", "https://example.com/?q", true},
        {"javascript:alert(1)", "javascript:alert(1)", false},
        {"file:///etc/hosts", "file:///etc/hosts", false},
        {"place:sort=8", "place:sort=8", false},
        {"https://", "https:///", false},
        {"ftp://example.com/", "ftp://example.com/", false},
        // An authority with two ports is kept as written, not shortened one port a time.
        {"http://H:80:80/", "http://h:80:80/", true},
        {"https://h:443:443", "https://h:443:443/", true},
        {"http://h::/", "http://h::/", true},
        {"http://u@[::1]:80:80/", "http://u@[::1]:80:80/", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const QString key = canonical_url_key(QString::fromUtf8(c.url));
        EXPECT_EQ(key, QString::fromUtf8(c.key));
        EXPECT_EQ(is_web_address(QString::fromUtf8(c.url)), c.web);
        // The key of a key is that key: two spellings never become equal only on a second pass.
        EXPECT_EQ(canonical_url_key(key), key);
    }
}

TEST_F(BookmarkTest, FindsAStoredLinkByItsKeyExceptItself)
{
    // Entered without a scheme, yet the full https address below must find it.
    db->add_link(QStringLiteral("Portal"), QStringLiteral("Example.com"), std::nullopt, std::nullopt);
    const qint64 id = db->list_links().front().id;
    const auto found = find_link_with_address(*db, QStringLiteral("https://EXAMPLE.com:443/"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->title, "Portal");
    // Passing the link's own id leaves it out of the search, so a link is not reported as a
    // duplicate of itself.
    EXPECT_FALSE(find_link_with_address(*db, QStringLiteral("example.com"), id));
    EXPECT_FALSE(find_link_with_address(*db, QStringLiteral("example.com/other")));
    // Blank input finds nothing instead of matching some stored link.
    EXPECT_FALSE(find_link_with_address(*db, QStringLiteral("  ")));
}

TEST(BookmarkTimes, AddDateValues)
{
    // Seconds, milliseconds and microseconds are told apart by size, and the first three rows all
    // give 1600000000. Zero, negative, fractional and non-numeric text give no value, and neither
    // does the 20-digit number, which does not fit into 64 bits.
    const struct {
        const char* text;
        std::optional<qint64> secs;
    } cases[] = {
        {"1600000000", 1600000000},
        {"1600000000000", 1600000000},
        {"1600000000000000", 1600000000},
        {" 1600000000 ", 1600000000},
        {"", std::nullopt},
        {"soon", std::nullopt},
        {"0", std::nullopt},
        {"-5", std::nullopt},
        {"1.5e9", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_add_date(QString::fromUtf8(c.text)), c.secs);
    }
}

}  // namespace
