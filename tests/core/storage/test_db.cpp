// The link and note database on real SQLite files in temporary folders.
#include "pellio/core/foundation/errors.h"
#include "pellio/core/storage/db.h"
#include "pellio/core/storage/db_connection.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using pellio::Database;
using pellio::IntegrityError;
using pellio::InvalidValueError;

namespace {

// Googletest builds a new fixture for each test, so no database file is shared between tests. A
// test's local connections are destroyed before the fixture's members, so the folder is removed
// after they have closed.
class DbTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Gives the name only. The file comes into being when a Database or raw() first opens it,
    // which lets a test put an old layout there beforehand.
    QString path() const { return dir.filePath(QStringLiteral("data.db")); }

    // A second, plain connection for looking at or preparing the file behind the layer's back.
    SQLite::Database raw() const
    {
        // The create flag is needed by tests that lay out an old file before the layer has opened
        // it. No busy time-out is set here, so a call on this connection that meets a lock fails
        // at once instead of waiting.
        return SQLite::Database(path().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    }

    static std::vector<std::string> column_names(SQLite::Database& db, const std::string& table)
    {
        std::vector<std::string> names;
        SQLite::Statement st(db, "PRAGMA table_info(" + table + ");");
        while (st.executeStep()) {
            names.push_back(st.getColumn("name").getString());
        }
        return names;
    }

    // Every row of every table as text, to show that nothing changed.
    static std::string dump(SQLite::Database& db)
    {
        std::string out;
        // The schema rows come first, so an added column or trigger shows up as well as changed
        // data. The three tables must exist or preparing the statement throws, and a table added
        // to the schema needs its own query here. The fixed ordering makes two dumps comparable as
        // plain strings.
        for (const char* sql : {"SELECT type, name, sql FROM sqlite_master ORDER BY name",
                                "SELECT * FROM categories ORDER BY id", "SELECT * FROM links ORDER BY id",
                                "SELECT * FROM notes ORDER BY id"}) {
            SQLite::Statement st(db, sql);
            while (st.executeStep()) {
                for (int i = 0; i < st.getColumnCount(); ++i) {
                    // NULL gets a word of its own because getString() would turn it into an empty
                    // text, and a column changed from NULL to '' would then go unnoticed.
                    out += st.getColumn(i).isNull() ? std::string("NULL") : st.getColumn(i).getString();
                    out += '|';
                }
                out += '\n';
            }
        }
        return out;
    }

    static QByteArray read_bytes(const QString& file)
    {
        QFile f(file);
        // An ASSERT cannot be used in a function that returns a value. When the open fails, the
        // failure is recorded and the caller gets an empty array. In WAL mode this reads the main
        // file alone, so writers should have closed before it is called.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
};

// Keeps the order of list_links(), so comparing the result with a vector checks the sorting as
// well as the titles.
std::vector<QString> link_titles(Database& db)
{
    std::vector<QString> titles;
    for (const auto& row : db.list_links()) {
        titles.push_back(row.title);
    }
    return titles;
}

// Keeps the order of list_categories(), so tests that care about the set alone must sort the
// result first.
std::vector<QString> category_names(Database& db)
{
    std::vector<QString> names;
    for (const auto& row : db.list_categories()) {
        names.push_back(row.name);
    }
    return names;
}

}  // namespace

TEST_F(DbTest, NewFileGetsSchemaGeneralAndDurableSettings)
{
    {
        Database db(path());
        EXPECT_EQ(db.db_path, path());
        ASSERT_EQ(db.list_categories().size(), 1u);
        EXPECT_EQ(db.list_categories()[0].name, QStringLiteral("General"));
        // The settings below have to be read through the layer's own connection. The WAL mode is
        // stored in the file, but synchronous, foreign_keys and busy_timeout belong to a
        // connection, and raw() would show its own values.
        EXPECT_EQ(connection_of(db).execAndGet("PRAGMA journal_mode;").getString(), "wal");
        // In WAL mode FULL syncs the log at each commit, while NORMAL may lose the latest commits
        // when the power fails.
        EXPECT_EQ(connection_of(db).execAndGet("PRAGMA synchronous;").getInt(), 2);  // FULL
        // SQLite's usual default is off for each new connection, and the constraint tests below
        // depend on it being on.
        EXPECT_EQ(connection_of(db).execAndGet("PRAGMA foreign_keys;").getInt(), 1);
        EXPECT_GE(connection_of(db).execAndGet("PRAGMA busy_timeout;").getInt(), 1000);
    }
    auto db = raw();
    // Whole vectors are compared, so a column that is missing, added or in another place fails the
    // test.
    EXPECT_EQ(column_names(db, "categories"), (std::vector<std::string>{"id", "name", "created_at"}));
    EXPECT_EQ(column_names(db, "links"),
              (std::vector<std::string>{"id", "title", "url", "category_id", "image_path", "created_at"}));
    EXPECT_EQ(column_names(db, "notes"),
              (std::vector<std::string>{"id", "content", "color", "pinned", "created_at", "updated_at",
                                        "pos_x", "pos_y"}));
    const std::string general_time =
        db.execAndGet("SELECT created_at FROM categories WHERE name='General';").getString();
    // "YYYY-MM-DD HH:MM:SS" has 10 + 1 + 8 = 19 characters, so a fraction of a second or a time
    // zone would be noticed.
    EXPECT_EQ(general_time.size(), 19u);
}

TEST_F(DbTest, OldLayoutGetsPositionsAndSecondOpeningChangesNothing)
{
    {
        // The prepared file has the notes table without pos_x and pos_y, and neither of the other
        // two tables. Opening it through the layer must add what is missing and keep the rows.
        auto db = raw();
        db.exec(
            "CREATE TABLE notes (id INTEGER PRIMARY KEY AUTOINCREMENT, content TEXT NOT NULL, "
            "color TEXT NOT NULL, pinned INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL, "
            "updated_at TEXT NOT NULL);");
        db.exec(
            "INSERT INTO notes(content, color, pinned, created_at, updated_at) VALUES "
            "('first', 'Red', 1, '2020-01-01 10:00:00', '2020-01-02 10:00:00'), "
            "('  second  ', 'Blue', 0, '2020-01-03 10:00:00', '2020-01-04 10:00:00');");
    }
    {
        Database db(path());
        const auto notes = db.list_notes();
        ASSERT_EQ(notes.size(), 2u);
        // The first note leads although the second has the later updated_at, because it is pinned.
        EXPECT_EQ(notes[0].content, QStringLiteral("first"));
        EXPECT_EQ(notes[0].pinned, 1);
        EXPECT_EQ(notes[1].content, QStringLiteral("  second  "));
        EXPECT_EQ(notes[1].updated_at, QStringLiteral("2020-01-04 10:00:00"));
        for (const auto& note : notes) {
            // Rows that existed before the columns did get the grid's first place, 40/40, whatever
            // their number.
            EXPECT_EQ(note.pos_x, 40);
            EXPECT_EQ(note.pos_y, 40);
        }
    }
    std::string before;
    {
        auto db = raw();
        // Columns added to an existing table go to its end, so pos_y is last here just as in a new
        // file.
        EXPECT_EQ(column_names(db, "notes").back(), "pos_y");
        before = dump(db);
    }
    // Not even an empty write: a commit would sync the file at every start and tell every other
    // reader of the file that it changed.
    auto watcher = raw();
    // data_version changes when some other connection commits to the file, and its values can be
    // compared only within one connection. The watcher therefore has to stay open across the
    // second opening, and both readings must come from it.
    const auto version = [&] { return watcher.execAndGet("PRAGMA data_version;").getInt64(); };
    const qint64 version_before = version();
    {
        Database again(path());
    }
    EXPECT_EQ(version(), version_before);
    auto db = raw();
    EXPECT_EQ(dump(db), before);
}

TEST_F(DbTest, GeneralIsKeptWithItsIdOrCreatedAgain)
{
    qint64 first_id = 0;
    {
        Database db(path());
        first_id = db.list_categories()[0].id;
        // A time that no new row could get. If the next opening replaced General instead of
        // keeping it, the date would give it away even with the same id.
        connection_of(db).exec("UPDATE categories SET created_at='2001-02-03 04:05:06';");
    }
    {
        Database db(path());
        auto check = raw();
        // Id and time are joined into one text, so a single comparison covers both.
        EXPECT_EQ(check.execAndGet("SELECT id || ' ' || created_at FROM categories WHERE name='General';")
                      .getString(),
                  std::to_string(first_id) + " 2001-02-03 04:05:06");
        db.add_category(QStringLiteral("Work"));
        db.add_link(QStringLiteral("A"), QStringLiteral("a.example"), first_id, std::nullopt);
        // Leaves the file without a General category, and with a link that used to point at it.
        // The next opening has to create the category anew without attaching that link to it.
        db.delete_category(first_id);
        // A category named "general" differs from "General", so it does not stop the re-creation.
        db.add_category(QStringLiteral("general"));
    }
    Database db(path());
    qint64 general_id = 0;
    std::vector<QString> names;
    for (const auto& row : db.list_categories()) {
        names.push_back(row.name);
        if (row.name == QStringLiteral("General")) {
            general_id = row.id;
        }
    }
    // list_categories() ignores case, so the order of "General" and "general" is not something to
    // rely on. QString's own comparison puts capitals first and gives one fixed order: General,
    // Work, general.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("General"), QStringLiteral("Work"),
                                           QStringLiteral("general")}));
    EXPECT_GT(general_id, first_id);  // never reused
    // The link that pointed at the deleted one stays uncategorised.
    EXPECT_FALSE(db.list_links()[0].category_name.has_value());
}

TEST_F(DbTest, CategoryValidationDuplicatesAndOrder)
{
    Database db(path());
    // Missing, empty and blank names must all end in the same message. The blank one includes a
    // tab and a line break, so trimming plain spaces would not be enough.
    for (const std::optional<QString>& bad :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("")),
          std::optional<QString>(QStringLiteral(" \t\n "))}) {
        try {
            db.add_category(bad);
            ADD_FAILURE() << "accepted an empty name";
        } catch (const InvalidValueError& e) {
            EXPECT_STREQ(e.what(), "Category name cannot be empty.");
        }
    }
    // Stored trimmed as "Work". That is why both "Work" and " Work" below collide with it: the
    // uniqueness check sees the trimmed name.
    db.add_category(QStringLiteral("  Work  "));
    EXPECT_THROW(db.add_category(QStringLiteral("Work")), IntegrityError);
    EXPECT_THROW(db.add_category(QStringLiteral(" Work")), IntegrityError);
    db.add_category(QStringLiteral("work"));  // exact comparison: a different name
    db.add_category(QStringLiteral("apple"));
    db.add_category(QStringLiteral("Zebra"));
    db.add_category(QStringLiteral("Äpfel"));  // not folded by LOWER: sorts by code point, after z
    const auto names = category_names(db);
    // General, made with the file, plus the five names accepted above. The two refused duplicates
    // left no row.
    ASSERT_EQ(names.size(), 6u);
    // A plain byte order would put "apple" after "Zebra"; with case folded the order is apple,
    // general, work, zebra.
    EXPECT_EQ(names[0], QStringLiteral("apple"));
    EXPECT_EQ(names[1], QStringLiteral("General"));
    // Both names fold to "work", so the sort key ties and either order is accepted.
    EXPECT_TRUE((names[2] == QStringLiteral("Work") && names[3] == QStringLiteral("work")) ||
                (names[2] == QStringLiteral("work") && names[3] == QStringLiteral("Work")));
    EXPECT_EQ(names[4], QStringLiteral("Zebra"));
    EXPECT_EQ(names[5], QStringLiteral("Äpfel"));
}

TEST_F(DbTest, LinkValidationMessagesAndNothingStored)
{
    Database db(path());
    struct Case {
        std::optional<QString> title;
        std::optional<QString> url;
        const char* message;
    };
    // The first two cases lack both values and expect the title message, which pins the order of
    // the checks: title first, then URL.
    const Case cases[] = {
        {QStringLiteral("   "), QStringLiteral(""), "Title is required."},
        {std::nullopt, std::nullopt, "Title is required."},
        {std::nullopt, QStringLiteral("example.com"), "Title is required."},
        {QStringLiteral("T"), QStringLiteral("  "), "URL is required."},
        {QStringLiteral("T"), std::nullopt, "URL is required."},
    };
    db.add_link(QStringLiteral("keep"), QStringLiteral("keep.example"), std::nullopt, std::nullopt);
    const qint64 id = db.list_links()[0].id;
    // Both ways of writing a link run through the same cases, so a rule that held for add_link but
    // not for update_link would show.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            db.add_link(c.title, c.url, std::nullopt, std::nullopt);
            ADD_FAILURE() << "add_link accepted it";
        } catch (const InvalidValueError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        try {
            db.update_link(id, c.title, c.url, std::nullopt, std::nullopt);
            ADD_FAILURE() << "update_link accepted it";
        } catch (const InvalidValueError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // One row with its old values proves two things: no refused add stored a link, and no refused
    // update touched the existing one.
    const auto links = db.list_links();
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].title, QStringLiteral("keep"));
    EXPECT_EQ(links[0].url, QStringLiteral("https://keep.example"));
}

TEST_F(DbTest, LinksAreStoredNormalisedNewestFirstAndEditedInPlace)
{
    Database db(path());
    const qint64 general = db.list_categories()[0].id;
    db.add_link(QStringLiteral("  Example  "), QStringLiteral(" example.com "), general,
                QStringLiteral("images/0123456789abcdef0123456789abcdef.png"));
    db.add_link(QStringLiteral("Plain"), QStringLiteral("http://plain.example/x?q=1"), std::nullopt,
                std::nullopt);
    db.add_link(QStringLiteral("Third"), QStringLiteral("HTTPS://third.example"), std::nullopt, std::nullopt);
    EXPECT_EQ(link_titles(db), (std::vector<QString>{QStringLiteral("Third"), QStringLiteral("Plain"),
                                                     QStringLiteral("Example")}));

    const auto rows = db.list_links();
    const qint64 example_id = rows[2].id;
    EXPECT_EQ(rows[2].url, QStringLiteral("https://example.com"));
    EXPECT_EQ(rows[2].category_name, QStringLiteral("General"));
    EXPECT_EQ(rows[2].image_path, QStringLiteral("images/0123456789abcdef0123456789abcdef.png"));
    EXPECT_EQ(rows[1].url, QStringLiteral("http://plain.example/x?q=1"));
    EXPECT_FALSE(rows[1].category_name.has_value());
    EXPECT_FALSE(rows[1].image_path.has_value());
    EXPECT_EQ(rows[0].url, QStringLiteral("HTTPS://third.example"));

    auto before = db.get_link(example_id);
    ASSERT_TRUE(before.has_value());
    // Plants a creation time that an update could not produce by chance, so the check further down
    // shows that update_link leaves created_at alone.
    connection_of(db).exec("UPDATE links SET created_at='1999-12-31 23:59:59' WHERE id=" +
                           std::to_string(example_id));
    // The two empty optionals mean "store NULL", not "leave as it is": the category and image this
    // link had are gone afterwards. A caller that wants to keep them must pass them again.
    db.update_link(example_id, QStringLiteral(" Renamed "), QStringLiteral("renamed.example"), std::nullopt,
                   std::nullopt);
    const auto after = db.get_link(example_id);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->title, QStringLiteral("Renamed"));
    EXPECT_EQ(after->url, QStringLiteral("https://renamed.example"));
    EXPECT_FALSE(after->category_id.has_value());
    EXPECT_FALSE(after->image_path.has_value());
    EXPECT_EQ(after->created_at, QStringLiteral("1999-12-31 23:59:59"));
    // An edit does not move the link.
    EXPECT_EQ(link_titles(db), (std::vector<QString>{QStringLiteral("Third"), QStringLiteral("Plain"),
                                                     QStringLiteral("Renamed")}));

    // The list was read before the edit, but ids do not change, so its second row still names the
    // "Plain" link.
    db.delete_link(rows[1].id);
    EXPECT_FALSE(db.get_link(rows[1].id).has_value());
    EXPECT_EQ(db.list_links().size(), 2u);
    // Ids that no row has: nothing changes, nothing is reported.
    db.update_link(9999, QStringLiteral("x"), QStringLiteral("x"), std::nullopt, std::nullopt);
    db.delete_link(9999);
    db.delete_category(9999);
    db.delete_note(9999);
    db.update_note(9999, QStringLiteral("x"), QStringLiteral("Red"), true);
    db.update_note_position(9999, 1, 2);
    EXPECT_EQ(db.list_links().size(), 2u);
    EXPECT_TRUE(db.list_notes().empty());
}

TEST_F(DbTest, ValuesWithQuotesAndNonAsciiRoundTrip)
{
    Database db(path());
    // If this text were pasted into a statement, its first quote would end the literal and the
    // rest would be read as SQL. It comes back unchanged only when it travels as a value; the
    // Arabic and the emoji check the UTF-8 conversion both ways.
    const QString title = QStringLiteral("O'Brien\"; DROP TABLE links; -- مرحبا 🔗");
    db.add_category(title);
    db.add_link(title, QStringLiteral("example.com/ü?a='1'"), std::nullopt, title);
    const qint64 note = db.add_note(title, QStringLiteral("Green"));
    EXPECT_EQ(db.list_links()[0].title, title);
    // Adding the scheme is the only change to the URL: neither the umlaut nor the quotes are
    // percent-encoded.
    EXPECT_EQ(db.list_links()[0].url, QStringLiteral("https://example.com/ü?a='1'"));
    EXPECT_EQ(db.list_links()[0].image_path, title);
    EXPECT_EQ(db.list_notes()[0].id, note);
    EXPECT_EQ(db.list_notes()[0].content, title);
    // General and the quoted name, which also shows that the category table came through intact.
    EXPECT_EQ(category_names(db).size(), 2u);
}

TEST_F(DbTest, ConstraintViolationsRaiseIntegrityErrorAndStoreNothing)
{
    Database db(path());
    db.add_link(QStringLiteral("kept"), QStringLiteral("kept.example"), std::nullopt, std::nullopt);
    const qint64 id = db.list_links()[0].id;
    // This second connection stays open for the whole test. Each dump starts new reads, so it sees
    // whatever has been committed by then and not what the layer's connection believes.
    auto check = raw();
    const std::string before = dump(check);

    EXPECT_THROW(db.add_link(QStringLiteral("T"), QStringLiteral("t.example"), 4242, std::nullopt),
                 IntegrityError);
    EXPECT_THROW(db.update_link(id, QStringLiteral("T"), QStringLiteral("t.example"), 4242, std::nullopt),
                 IntegrityError);
    EXPECT_THROW(db.add_category(QStringLiteral("General")), IntegrityError);
    EXPECT_EQ(dump(check), before);

    // The connection goes on working, and constraints are still enforced.
    db.add_category(QStringLiteral("Next"));
    EXPECT_EQ(db.list_categories().size(), 2u);
    try {
        // A negative id gets no special meaning such as "no category"; it reaches the foreign key
        // check like any other unknown id.
        db.add_link(QStringLiteral("T"), QStringLiteral("t.example"), -1, std::nullopt);
        ADD_FAILURE() << "dangling category id accepted";
    } catch (const IntegrityError& e) {
        // The layer's error has to carry SQLite's own wording, which tells a bad reference apart
        // from a duplicate name.
        EXPECT_NE(std::string(e.what()).find("FOREIGN KEY"), std::string::npos) << e.what();
    }
}

TEST_F(DbTest, DeletingACategoryLeavesItsLinksUncategorised)
{
    Database db(path());
    db.add_category(QStringLiteral("Work"));
    qint64 work = 0;
    for (const auto& row : db.list_categories()) {
        if (row.name == QStringLiteral("Work")) {
            work = row.id;
        }
    }
    db.add_link(QStringLiteral("A"), QStringLiteral("a.example"), work, std::nullopt);
    db.add_link(QStringLiteral("B"), QStringLiteral("b.example"), work, std::nullopt);
    // Without this the checks below would also pass for links that never had a category.
    ASSERT_EQ(db.list_links()[0].category_name, QStringLiteral("Work"));
    db.delete_category(work);
    for (const auto& row : db.list_links()) {
        EXPECT_FALSE(row.category_name.has_value());
        const auto full = db.get_link(row.id);
        ASSERT_TRUE(full.has_value());
        // The id is checked as well as the name: a link still holding the id of the deleted row
        // would find no name for it either, so a missing name alone proves little.
        EXPECT_FALSE(full->category_id.has_value());
        EXPECT_FALSE(full->category_name.has_value());
    }
    EXPECT_EQ(category_names(db), (std::vector<QString>{QStringLiteral("General")}));
}

TEST_F(DbTest, NewNotesWalkTheGridAndAreNormalised)
{
    Database db(path());
    std::vector<qint64> ids;
    ids.reserve(21);
    // The grid has 5 columns and 4 rows, 20 places, so the 21st note is the first that has to
    // start over.
    for (int i = 0; i < 21; ++i) {
        ids.push_back(db.add_note(QStringLiteral("n%1").arg(i), QStringLiteral("Red")));
    }
    // Keyed by id because list_notes() sorts by pinning and last change, which says nothing about
    // the order in which the notes were added.
    std::map<qint64, std::pair<int, int>> pos;
    for (const auto& note : db.list_notes()) {
        pos[note.id] = {note.pos_x, note.pos_y};
        EXPECT_EQ(note.pinned, 0);
        EXPECT_EQ(note.created_at, note.updated_at);
    }
    // The place depends on n, the number of notes already there: x = 40 + (n % 5) * 170, so n = 4
    // gives 720, and y stays at 40 for the first five.
    const int xs[] = {40, 210, 380, 550, 720};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(pos[ids[i]], std::make_pair(xs[i], 40)) << "note " << i + 1;
    }
    // n = 5 wraps to the first column and moves down one row: y = 40 + 1 * 140 = 180.
    EXPECT_EQ(pos[ids[5]], std::make_pair(40, 180));
    // n = 19 is the last place: column 19 % 5 = 4 gives 720, row 19 / 5 = 3 gives 460.
    EXPECT_EQ(pos[ids[19]], std::make_pair(720, 460));
    // n = 20 would be row 4, which wraps to row 0, so this note lies on top of the first one.
    EXPECT_EQ(pos[ids[20]], std::make_pair(40, 40));

    // The count falls with deletions, so a new note can land on an old one's place.
    db.delete_note(ids[20]);
    db.delete_note(ids[19]);
    // 19 notes are left, so n = 19 and the new note gets 720/460, the place the deleted 20th note
    // had. Both arguments are missing on purpose, to check the stored defaults too.
    const qint64 late = db.add_note(std::nullopt, std::nullopt);
    for (const auto& note : db.list_notes()) {
        if (note.id == late) {
            EXPECT_EQ(std::make_pair(note.pos_x, note.pos_y), std::make_pair(720, 460));
            EXPECT_EQ(note.content, QString());
            EXPECT_EQ(note.color, QStringLiteral("Yellow"));
        }
    }
    // The two highest ids were just deleted. Without AUTOINCREMENT SQLite would take the highest
    // remaining id plus one and give out the id of a deleted note again.
    EXPECT_GT(late, ids[20]);
}

TEST_F(DbTest, NoteColourContentAndPinnedAreNormalised)
{
    Database db(path());
    struct Case {
        std::optional<QString> given;
        QString stored;
    };
    // Colours are matched exactly: a different case or a leading space already counts as unknown.
    // An unknown or missing colour is stored as Yellow and not reported as an error.
    const Case cases[] = {{QStringLiteral("yellow"), QStringLiteral("Yellow")},
                          {QStringLiteral("Purple"), QStringLiteral("Yellow")},
                          {QStringLiteral("RED"), QStringLiteral("Yellow")},
                          {QStringLiteral(" Red"), QStringLiteral("Yellow")},
                          {std::nullopt, QStringLiteral("Yellow")},
                          {QStringLiteral("Red"), QStringLiteral("Red")},
                          {QStringLiteral("Blue"), QStringLiteral("Blue")},
                          {QStringLiteral("Green"), QStringLiteral("Green")}};
    const qint64 edited = db.add_note(QStringLiteral("x"), QStringLiteral("Blue"));
    // Reads the note back through list_notes(). When the id is missing it records a failure and
    // returns an empty row, so the caller's comparisons can still run.
    auto stored = [&](qint64 id) {
        for (const auto& note : db.list_notes()) {
            if (note.id == id) {
                return note;
            }
        }
        ADD_FAILURE() << "note " << id << " missing";
        return pellio::NoteRow{};
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(stored(db.add_note(QStringLiteral("x"), c.given)).color, c.stored);
        // The edited note starts out Blue, so the first case also shows that an unknown colour
        // replaces the old one with Yellow and does not keep it.
        db.update_note(edited, QStringLiteral("x"), c.given, false);
        EXPECT_EQ(stored(edited).color, c.stored);
    }
    // Unlike titles and category names, a note's text is stored with its outer spaces and line
    // breaks.
    db.update_note(edited, QStringLiteral("  spaced\n text  "), QStringLiteral("Green"), true);
    EXPECT_EQ(stored(edited).content, QStringLiteral("  spaced\n text  "));
    EXPECT_EQ(stored(edited).pinned, 1);
    // A missing text empties the note; it does not mean "unchanged".
    db.update_note(edited, std::nullopt, QStringLiteral("Green"), false);
    EXPECT_EQ(stored(edited).content, QString());
    EXPECT_EQ(stored(edited).pinned, 0);
}

TEST_F(DbTest, NotesArePinnedFirstThenLatestChangeThenNewest)
{
    Database db(path());
    struct Seed {
        const char* content;
        int pinned;
        const char* updated_at;
    };
    // The rows are added in this sequence, so ids rise from top to bottom. Two notes share
    // 10:01:00 to make the id decide between them.
    const Seed seeds[] = {
        {"old unpinned", 0, "2024-01-01 10:00:00"},
        {"pinned a minute ago", 1, "2024-01-01 09:59:00"},
        {"new unpinned", 0, "2024-01-01 10:01:00"},
        {"same second, newer id", 0, "2024-01-01 10:01:00"},
        {"undated", 0, "not a date"},
        {"pinned long ago", 1, "2020-01-01 00:00:00"},
    };
    std::map<std::string, qint64> ids;
    for (const auto& s : seeds) {
        const qint64 id = db.add_note(QString::fromUtf8(s.content), QStringLiteral("Yellow"));
        ids[s.content] = id;
        // Written straight to the table, because the test needs exact and even unreadable times,
        // which the layer's own calls give no way to set.
        SQLite::Statement st(connection_of(db), "UPDATE notes SET pinned=?, updated_at=? WHERE id=?;");
        st.bind(1, s.pinned);
        st.bind(2, s.updated_at);
        // qint64 is long long, while int64_t is plain long on some platforms; the cast picks one
        // bind() overload there instead of leaving the call ambiguous.
        st.bind(3, static_cast<int64_t>(id));
        st.exec();
    }
    auto order = [&] {
        std::vector<std::string> out;
        for (const auto& note : db.list_notes()) {
            out.push_back(note.content.toStdString());
        }
        return out;
    };
    // Pinning outranks time, so the note pinned in 2020 stands above those changed in 2024.
    // "undated" comes last although "not a date" would sort above any year if the column were
    // compared as plain text.
    EXPECT_EQ(order(),
              (std::vector<std::string>{"pinned a minute ago", "pinned long ago", "same second, newer id",
                                        "new unpinned", "old unpinned", "undated"}));
    // A move counts as a change: the note comes to the front of its pinned group.
    db.update_note_position(ids["undated"], 300, 200);
    // Moving stamps the note with the present time, which is later than the 2024 seeds. This note
    // passes the other pinned one, and "undated" rises to the top of the unpinned group but not
    // above a pinned note.
    db.update_note_position(ids["pinned long ago"], 10, 20);
    const auto after = order();
    EXPECT_EQ(after, (std::vector<std::string>{"pinned long ago", "pinned a minute ago", "undated",
                                               "same second, newer id", "new unpinned", "old unpinned"}));
    const auto notes = db.list_notes();
    EXPECT_EQ(std::make_pair(notes[0].pos_x, notes[0].pos_y), std::make_pair(10, 20));
}

TEST_F(DbTest, OtherSqliteErrorsPassThroughAndTheConnectionRecovers)
{
    Database db(path());
    // Two writes below run into the lock, and each would otherwise wait for the layer's normal
    // time-out of at least a second.
    connection_of(db).setBusyTimeout(50);
    auto other = raw();
    const std::string before = dump(other);
    {
        // IMMEDIATE takes the write lock at once without changing anything. The object is never
        // committed, so leaving the block rolls back and frees the lock.
        SQLite::Transaction hold(other, SQLite::TransactionBehavior::IMMEDIATE);
        try {
            db.add_category(QStringLiteral("Blocked"));
            ADD_FAILURE() << "write went through a held lock";
        } catch (const IntegrityError&) {
            ADD_FAILURE() << "a lock is not a constraint";
        } catch (const SQLite::Exception& e) {
            // SQLite's own text comes through unchanged, and as SQLite's exception type, so
            // callers can tell "try again" from "this value is not allowed".
            EXPECT_STREQ(e.what(), "database is locked");
        }
        EXPECT_THROW(db.add_note(QStringLiteral("x"), QStringLiteral("Red")), SQLite::Exception);
    }
    EXPECT_EQ(dump(other), before);
    // The same name goes in now, which shows that the blocked attempt left neither a row nor an
    // open transaction on the connection.
    db.add_category(QStringLiteral("Blocked"));
    EXPECT_EQ(db.list_categories().size(), 2u);
}

TEST_F(DbTest, OperationsAfterTheConnectionIsClosedFailCleanly)
{
    Database db(path());
    db.close();
    db.close();  // a second close finds nothing to close
    // The calls use ids and texts that need not match a row: the closed connection must be noticed
    // before anything is looked up. A new operation on the database belongs in this list.
    const std::vector<std::function<void()>> ops = {
        [&] { connection_of(db); },
        [&] { db.list_categories(); },
        [&] { db.add_category(QStringLiteral("x")); },
        [&] { db.delete_category(1); },
        [&] { db.add_link(QStringLiteral("t"), QStringLiteral("u"), std::nullopt, std::nullopt); },
        [&] { db.list_links(); },
        [&] { db.delete_link(1); },
        [&] { db.get_link(1); },
        [&] { db.update_link(1, QStringLiteral("t"), QStringLiteral("u"), std::nullopt, std::nullopt); },
        [&] { db.add_note(QStringLiteral("x"), QStringLiteral("Red")); },
        [&] { db.update_note(1, QStringLiteral("x"), QStringLiteral("Red"), true); },
        [&] { db.delete_note(1); },
        [&] { db.list_notes(); },
        [&] { db.update_note_position(1, 2, 3); },
    };
    for (size_t i = 0; i < ops.size(); ++i) {
        SCOPED_TRACE(i);
        try {
            ops[i]();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            // SQLite's exceptions are runtime errors too and would land in this handler, so the
            // exact message is what proves that the layer itself refused the call.
            EXPECT_STREQ(e.what(), "The database connection is closed.");
        }
    }
}

// Files that are not usable databases fail in the constructor with SQLite's reason and are left
// byte for byte as they were, with no journal files beside them.
TEST_F(DbTest, UnusableFilesFailToOpenAndAreLeftUntouched)
{
    QByteArray random_bytes(8192, '\0');
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (auto& b : random_bytes) {
        b = static_cast<char>(rng());
    }
    // A real database whose later pages were overwritten: its header still reads as SQLite.
    QByteArray damaged;
    {
        QTemporaryDir source_dir;
        const QString source = source_dir.filePath(QStringLiteral("source.db"));
        {
            // The block ends before the file is read. Closing the last connection moves the WAL
            // contents into the main file, and without that read_bytes() could miss most of the
            // 300 links.
            Database db(source);
            for (int i = 0; i < 300; ++i) {
                db.add_link(QStringLiteral("title %1").arg(i), QStringLiteral("example.com/%1").arg(i),
                            std::nullopt, std::nullopt);
            }
        }
        damaged = read_bytes(source);
        // With 4096-byte pages, overwriting the last two leaves more than two pages intact, among
        // them the first, which holds the header. A smaller file could fail as "not a database"
        // and would no longer test damage.
        ASSERT_GT(damaged.size(), 4 * 4096);
        for (qsizetype i = damaged.size() - 2 * 4096; i < damaged.size(); ++i) {
            damaged[i] = static_cast<char>(rng());
        }
    }
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"random bytes", random_bytes, "file is not a database"},
        {"text", QByteArray("These are my links, not a database.\n"), "file is not a database"},
        {"damaged pages", damaged, "malformed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("data.db"));
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        try {
            Database db(file);
            ADD_FAILURE() << "opened";
        } catch (const std::exception& e) {
            // Only part of the message is compared, and by the common base class, because the
            // files fail at different points while opening.
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        EXPECT_EQ(read_bytes(file), c.bytes);
        // Covers the -wal, -shm and -journal files that SQLite may put beside a database: a failed
        // opening must leave none of them behind.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("data.db")});
    }
}

TEST_F(DbTest, ForeignLayoutsAreRefusedBeforeAnyWrite)
{
    struct Case {
        const char* name;
        const char* sql;
        const char* reason;  // empty: the file opens
    };
    // The reasons are parts of the message. Columns that are missing are named together in one
    // sentence, and several faults are joined by a semicolon, as in the "ghost" case with its
    // trigger and its view. An old notes table that lacks just the two positions is not refused
    // but upgraded.
    const Case cases[] = {
        {"links of another program", "CREATE TABLE links (id INTEGER PRIMARY KEY, name TEXT, href TEXT);",
         "table \"links\" has no column \"title\", \"url\", \"category_id\", \"image_path\", \"created_at\""},
        {"categories without created_at",
         "CREATE TABLE categories (id INTEGER PRIMARY KEY, name TEXT UNIQUE);",
         "table \"categories\" has no column \"created_at\""},
        {"notes of an older layout missing more than the positions",
         "CREATE TABLE notes (id INTEGER PRIMARY KEY, content TEXT, created_at TEXT);",
         "table \"notes\" has no column \"color\", \"pinned\", \"updated_at\""},
        {"a column of its own that must be filled",
         "CREATE TABLE links (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT NOT NULL, url TEXT NOT NULL, "
         "category_id INTEGER, image_path TEXT, created_at TEXT NOT NULL, owner TEXT NOT NULL);",
         "table \"links\" has required columns of another program: \"owner\""},
        {"a view where a table belongs", "CREATE VIEW notes AS SELECT 1 AS id;",
         "\"notes\" is a view, not a table"},
        {"a trigger that empties the links on every insert",
         "CREATE TABLE links (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT NOT NULL, url TEXT NOT NULL, "
         "category_id INTEGER, image_path TEXT, created_at TEXT NOT NULL); CREATE TRIGGER wipe AFTER INSERT "
         "ON links BEGIN DELETE FROM links WHERE id < new.id; END;",
         "it holds the trigger \"wipe\", which Pellio never makes"},
        {"a trigger naming a missing table and a view",
         "CREATE TABLE notes (id INTEGER PRIMARY KEY AUTOINCREMENT, content TEXT NOT NULL, color TEXT NOT "
         "NULL, pinned INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL, updated_at TEXT NOT NULL); "
         "CREATE TRIGGER ghost AFTER UPDATE ON notes BEGIN DELETE FROM gone; END; "
         "CREATE VIEW recent AS SELECT * FROM notes;",
         "it holds the trigger \"ghost\", which Pellio never makes; it holds the view \"recent\""},
        {"a table name in capitals is the same table", "CREATE TABLE LINKS (id INTEGER PRIMARY KEY, t TEXT);",
         "table \"links\" has no column \"title\""},
        // What the program can use opens: extra columns with defaults, other tables, names in capitals.
        {"extra columns with defaults and other tables",
         "CREATE TABLE links (ID INTEGER PRIMARY KEY AUTOINCREMENT, Title TEXT NOT NULL, URL TEXT NOT NULL, "
         "category_id INTEGER, image_path TEXT, created_at TEXT NOT NULL, starred INTEGER NOT NULL DEFAULT "
         "0, "
         "note TEXT); CREATE TABLE history (id INTEGER PRIMARY KEY, at TEXT NOT NULL);",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("data.db"));
        {
            SQLite::Database db(file.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            // The connection closes at the end of this block, so the bytes read next are final and
            // no journal file of the preparation is left in the folder.
            db.exec(c.sql);
        }
        const QByteArray before = read_bytes(file);
        if (*c.reason == '\0') {
            Database db(file);
            // Opening alone would not prove that the layout is usable. The insert names columns
            // that the file spells in another case and leaves "starred" to its default.
            db.add_link(QStringLiteral("t"), QStringLiteral("example.com"), std::nullopt, std::nullopt);
            EXPECT_EQ(link_titles(db), std::vector<QString>{QStringLiteral("t")});
            continue;
        }
        try {
            Database db(file);
            ADD_FAILURE() << "opened";
        } catch (const pellio::DatabaseLayoutError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        // Switching a file to WAL mode already changes bytes in its header, so the layout has to
        // be checked before that setting is applied, not just before the tables are made.
        EXPECT_EQ(read_bytes(file), before);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("data.db")});
    }
}

TEST_F(DbTest, MissingFolderFailsToOpen)
{
    // SQLite creates a missing file but no folders, and the constructor does not make them either.
    EXPECT_THROW(Database(dir.filePath(QStringLiteral("no/such/folder/data.db"))), SQLite::Exception);
}

// Waits out the busy time-out (a few seconds) before giving up.
TEST_F(DbTest, LockedFileFailsToOpenAfterTheBusyTimeout)
{
    {
        Database create(path());
    }
    const QByteArray before = read_bytes(path());
    auto other = raw();
    // Declared after the connection it uses, so it is rolled back before that connection closes.
    // It holds the lock to the end of the test, including the last read of the file.
    SQLite::Transaction hold(other, SQLite::TransactionBehavior::EXCLUSIVE);
    try {
        Database db(path());
        ADD_FAILURE() << "opened a locked file";
    } catch (const SQLite::Exception& e) {
        EXPECT_STREQ(e.what(), "database is locked");
    }
    EXPECT_EQ(read_bytes(path()), before);
}

// ---- Crash safety: a writer killed with SIGKILL at random moments -------------------------------

namespace {

// Holds what can be worked out from the child's output. Creation times are left out because the
// replay cannot know them. The defaulted comparison lets whole maps be compared with ==.
struct LinkState {
    std::string title;
    std::string url;
    bool operator==(const LinkState&) const = default;
};

// As with links, both timestamps are left out. The position is kept because the grid rule makes it
// predictable for new notes.
struct NoteState {
    std::string content;
    std::string color;
    int pinned = 0;
    int x = 0;
    int y = 0;
    bool operator==(const NoteState&) const = default;
};

// Keyed by id in ascending order, so the last entry of a map is the row added last; the crash test
// uses this to find the id of an insert that was cut off.
struct Snapshot {
    std::map<qint64, LinkState> links;
    std::map<qint64, NoteState> notes;
};

// The two queries are separate reads, not one transaction, so the result is consistent only while
// nobody writes. The crash test calls it before the child starts and after it has ended.
Snapshot read_snapshot(SQLite::Database& db)
{
    Snapshot s;
    SQLite::Statement links(db, "SELECT id, title, url FROM links;");
    while (links.executeStep()) {
        s.links[links.getColumn(0).getInt64()] = {links.getColumn(1).getString(),
                                                  links.getColumn(2).getString()};
    }
    SQLite::Statement notes(db, "SELECT id, content, color, pinned, pos_x, pos_y FROM notes;");
    while (notes.executeStep()) {
        s.notes[notes.getColumn(0).getInt64()] = {notes.getColumn(1).getString(),
                                                  notes.getColumn(2).getString(), notes.getColumn(3).getInt(),
                                                  notes.getColumn(4).getInt(), notes.getColumn(5).getInt()};
    }
    return s;
}

// The part of `line` after the first `skip` words.
std::string words_from(const std::string& line, int skip)
{
    size_t at = 0;
    for (int i = 0; i < skip; ++i) {
        // For "do add_link link 3-7" and skip 2, the spaces at 2 and 11 move the start to 3 and
        // then 12, which leaves "link 3-7". The line must have at least `skip` spaces: past the
        // last one, npos + 1 wraps to 0 and the search starts over.
        at = line.find(' ', at) + 1;
    }
    return line.substr(at);
}

// Applies one "do ..." line to `s`; `new_id` is the id the child reported for an insert.
void apply(Snapshot& s, const std::string& op, qint64 new_id)
{
    std::istringstream in(op);
    std::string word, kind;
    in >> word >> kind;
    // The child ends the title or text of a write with its tag, such as "3-7", and builds the URL
    // from the same tag. The URL is not printed, so it is put together again here, with the scheme
    // that the layer adds.
    const std::string tag = op.substr(op.rfind(' ') + 1);
    if (kind == "add_link") {
        s.links[new_id] = {words_from(op, 2), "https://example.com/" + tag};
    } else if (kind == "update_link") {
        qint64 id = 0;
        in >> id;
        // An update of an id without a row changes nothing in the database. Without this test the
        // map's [] would add a row that the file does not have.
        if (s.links.count(id)) {
            s.links[id] = {words_from(op, 3), "https://example.org/" + tag};
        }
    } else if (kind == "add_note") {
        // Counted before the note is inserted, as the grid rule needs. With 7 notes present the
        // new one goes to x = 40 + 2 * 170 = 380 and y = 40 + 1 * 140 = 180.
        const int n = static_cast<int>(s.notes.size());
        s.notes[new_id] = {words_from(op, 2), "Blue", 0, 40 + (n % 5) * 170, 40 + ((n / 5) % 4) * 140};
    } else if (kind == "update_note") {
        qint64 id = 0;
        std::string color;
        int pinned = 0;
        in >> id >> color >> pinned;
        if (s.notes.count(id)) {
            auto& note = s.notes[id];
            // Five words come before the text: "do", the kind, the id, the colour and the pinned
            // flag. The text itself has a space, so reading one more word from the stream would
            // cut it short.
            note.content = words_from(op, 5);
            note.color = color;
            note.pinned = pinned;
        }
    } else if (kind == "update_note_position") {
        qint64 id = 0;
        int x = 0, y = 0;
        in >> id >> x >> y;
        if (s.notes.count(id)) {
            s.notes[id].x = x;
            s.notes[id].y = y;
        }
    } else {
        // A new kind of write in the child must be added above, or its effect on the file would
        // look like damage.
        ADD_FAILURE() << "unknown write " << op;
    }
}

}  // namespace

TEST_F(DbTest, AcknowledgedWritesSurviveSigkill)
{
    {
        // Creates the tables before the first round, because read_snapshot() goes through a plain
        // connection that does not make them.
        Database create(path());
    }
    // The seed fixes the sequence of delays, but not the exact write a kill hits, which still
    // depends on the machine's speed.
    std::mt19937 rng(20240611);
    int acknowledged = 0;
    int cut_mid_write = 0;
    constexpr int ROUNDS = 40;
    for (int round = 0; round < ROUNDS; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Starts from what the file holds now, not from the previous round's prediction, since
        // that round may have ended with one more write than was acknowledged. The same file is
        // used throughout, so later rounds also run on a database that has already been through
        // several kills.
        Snapshot expected;
        {
            auto db = raw();
            expected = read_snapshot(db);
        }
        QProcess child;
        // The round number is the child's seed and part of its tags. Round 2 writes "3-0", "3-1"
        // and so on, so no text from one round can be mistaken for one from another.
        child.start(QStringLiteral(DB_CRASH_CHILD), {path(), QString::number(round + 1)});
        ASSERT_TRUE(child.waitForStarted(5000));
        // The child's first line comes after it has opened the database and read its ids, so the
        // kill falls among the writes and not into the start-up.
        ASSERT_TRUE(child.waitForReadyRead(10000)) << child.readAllStandardError().toStdString();
        // Anywhere from almost at once to a few hundred writes in.
        QThread::msleep(std::uniform_int_distribution<int>(0, 250)(rng));
        // On Unix this is SIGKILL: no destructor runs, nothing is flushed and the connection is
        // not closed.
        child.kill();
        ASSERT_TRUE(child.waitForFinished(5000));
        // A normal exit would mean that the child stopped by itself after an error, and the round
        // would have tested nothing.
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardError().toStdString();

        // Replay what the child reported: "ok" writes must be there; the one write it was in the
        // middle of may or may not be.
        const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
        // The announced write that has no "ok" yet. It is cleared on each "ok", so what is left
        // after the loop is the write the kill interrupted, or nothing.
        std::string pending;
        for (qsizetype i = 0; i + 1 < lines.size();
             ++i) {  // the last piece has no newline: never acknowledged
            const std::string line = lines[i].toStdString();
            if (line.rfind("do ", 0) == 0) {
                pending = line;
            } else if (line.rfind("ok", 0) == 0 && !pending.empty()) {
                // An insert answers "ok 57", and the text from position 3 is the new id. Other
                // writes answer a bare "ok" of two characters, and the 0 passed for them is not
                // used.
                apply(expected, pending, line.size() > 3 ? std::stoll(line.substr(3)) : 0);
                pending.clear();
                ++acknowledged;
            }
        }

        // The first read through this connection recovers the WAL the killed child left: commits
        // that are complete count, and a half-written one at its end is dropped.
        auto db = raw();
        EXPECT_EQ(db.execAndGet("PRAGMA integrity_check;").getString(), "ok");
        EXPECT_FALSE(SQLite::Statement(db, "PRAGMA foreign_key_check;").executeStep());
        const Snapshot actual = read_snapshot(db);
        // Also the normal way out when a write was pending but had not been committed: the file
        // then matches the acknowledged writes exactly.
        if (actual.links == expected.links && actual.notes == expected.notes) {
            continue;
        }
        // Otherwise the interrupted write must have completed, and explain every difference.
        ASSERT_FALSE(pending.empty()) << "acknowledged writes missing";
        ++cut_mid_write;
        Snapshot with_pending = expected;
        qint64 new_id = 0;
        // The child died before it could print the id of the new row. Ids only grow and the child
        // deletes nothing, so the highest id in the file belongs to the interrupted insert.
        if (pending.find("add_link") != std::string::npos && !actual.links.empty()) {
            new_id = actual.links.rbegin()->first;
        } else if (pending.find("add_note") != std::string::npos && !actual.notes.empty()) {
            new_id = actual.notes.rbegin()->first;
        }
        apply(with_pending, pending, new_id);
        // The pending write must be there as a whole. A row with the new title but the old URL,
        // for example, matches neither snapshot and fails here.
        EXPECT_TRUE(actual.links == with_pending.links)
            << "links differ beyond the interrupted write: " << pending;
        EXPECT_TRUE(actual.notes == with_pending.notes)
            << "notes differ beyond the interrupted write: " << pending;
    }
    // Guards against a run that passes because the child hardly wrote: on average more than one
    // write per round must have been acknowledged.
    EXPECT_GT(acknowledged, ROUNDS);
    RecordProperty("acknowledged_writes", acknowledged);
    // Goes into the test report without a check, because how many kills fall between a commit and
    // its "ok" is a matter of timing and may be none.
    RecordProperty("rounds_cut_mid_write", cut_mid_write);
}
