// Restoring backups into an open library: good, damaged, foreign and old-layout files, and a
// restore that fails half way.
#include "support/backup_fixture.h"

#include <QFileInfo>

#include <vector>

using namespace pellio;
using namespace pellio::testing;

namespace {

std::vector<QString> titles(Database& db)
{
    std::vector<QString> out;
    for (const auto& row : db.list_links()) {
        out.push_back(row.title);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// The library takes the backup's contents in place, the connection stays open and usable, the
// library as it was is kept as a "restore" copy, and another connection sees the change.
TEST_F(BackupTest, RestoreReplacesTheLibraryAndKeepsWhatWasThere)
{
    Database db(db_path());
    db.add_link(QStringLiteral("Kept"), QStringLiteral("kept.example"), std::nullopt, std::nullopt);
    db.add_note(QStringLiteral("kept note"), QStringLiteral("Red"));
    const QString backup = store.make_backup(BackupKind::Daily);
    const std::string backup_dump = dump(backup);

    db.add_link(QStringLiteral("Added later"), QStringLiteral("later.example"), std::nullopt, std::nullopt);
    db.add_category(QStringLiteral("Later"));
    const std::string before = dump(db_path());
    SQLite::Database other(db_path().toStdString(), SQLite::OPEN_READWRITE);
    const int version = other.execAndGet("PRAGMA data_version;").getInt();

    now = now.addSecs(60);
    store.restore(db, backup);

    EXPECT_EQ(dump(db_path()), backup_dump);
    EXPECT_EQ(titles(db), std::vector<QString>{QStringLiteral("Kept")});
    EXPECT_NE(other.execAndGet("PRAGMA data_version;").getInt(), version);
    EXPECT_EQ(other.execAndGet("SELECT count(*) FROM links;").getInt(), 1);
    EXPECT_EQ(connection_of(db).execAndGet("PRAGMA foreign_keys;").getInt(), 1);
    db.add_link(QStringLiteral("After"), QStringLiteral("after.example"), std::nullopt, std::nullopt);
    EXPECT_EQ(db.list_links().size(), 2u);

    const auto listed = store.list();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].kind, BackupKind::Restore);
    EXPECT_EQ(dump(listed[0].path), before);
}

// A file that cannot be restored is refused with its reason before anything is written: the
// library, the file and the backups folder stay as they were.
TEST_F(BackupTest, RefusedFilesChangeNothing)
{
    Database db(db_path());
    fill(db, 300, 3);
    const QString good = store.make_backup(BackupKind::Daily);
    const QString files = dir.filePath(QStringLiteral("files"));
    QDir().mkpath(files);
    const auto file = [&](const char* name) { return QDir(files).filePath(QString::fromLatin1(name)); };

    QFile::copy(good, file("damaged.db"));
    damage(file("damaged.db"));
    write_bytes(file("text.db"), "These are my links, not a database.\n");
    {
        SQLite::Database foreign(file("foreign.db").toStdString(),
                                 SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        foreign.exec("CREATE TABLE bookmarks (id INTEGER PRIMARY KEY, href TEXT);");
    }
    {
        SQLite::Database odd(file("odd.db").toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        odd.exec(
            "CREATE TABLE categories (id INTEGER PRIMARY KEY, name TEXT);"
            "CREATE TABLE links (id INTEGER PRIMARY KEY, href TEXT);");
    }
    struct Case {
        QString path;
        const char* reason;
    };
    const Case cases[] = {
        {file("damaged.db"), "is damaged"},
        {file("text.db"), "not a database"},
        {file("foreign.db"), "is not a Pellio library"},
        {file("odd.db"), "has no column \"title\""},
        {file("missing.db"), "There is no file"},
        {db_path(), "the library itself"},
    };
    const std::string before = dump(db_path());
    const auto backups_before = backup_files();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QByteArray bytes = QFile::exists(c.path) ? read_bytes(c.path) : QByteArray();
        try {
            store.restore(db, c.path);
            ADD_FAILURE() << "restored";
        } catch (const BackupError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        EXPECT_EQ(dump(db_path()), before);
        EXPECT_EQ(backup_files(), backups_before);
        if (!bytes.isEmpty() && c.path != db_path()) {
            EXPECT_EQ(read_bytes(c.path), bytes);
        }
    }

    // A good file, but no copy of the library can be made first: nothing is restored.
    QFile::copy(good, file("good.db"));
    QDir(backups_dir()).removeRecursively();
    write_bytes(backups_dir(), "not a folder");
    try {
        store.restore(db, file("good.db"));
        ADD_FAILURE() << "restored";
    } catch (const BackupError& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot create the backup folder"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(dump(db_path()), before);
}

// A backup of an older layout (notes without positions, 1 KiB pages of an older SQLite) is
// upgraded on the way in, like any file the program opens.
TEST_F(BackupTest, OldLayoutBackupIsUpgradedOnTheWayIn)
{
    const QString old = dir.filePath(QStringLiteral("old.db"));
    {
        SQLite::Database db(old.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec(
            "PRAGMA page_size=1024;"
            "CREATE TABLE categories (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT UNIQUE NOT NULL, "
            "created_at TEXT NOT NULL);"
            "CREATE TABLE links (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT NOT NULL, url TEXT NOT "
            "NULL, "
            "category_id INTEGER NULL, image_path TEXT NULL, created_at TEXT NOT NULL);"
            "CREATE TABLE notes (id INTEGER PRIMARY KEY AUTOINCREMENT, content TEXT NOT NULL, color TEXT NOT "
            "NULL, "
            "pinned INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL, updated_at TEXT NOT NULL);"
            "INSERT INTO categories(name, created_at) VALUES ('Reading', '2019-01-01 00:00:00');"
            "INSERT INTO links(title, url, category_id, created_at) "
            "VALUES ('Old link', 'https://old.example', 1, '2019-01-02 00:00:00');"
            "INSERT INTO notes(content, color, created_at, updated_at) "
            "VALUES ('old note', 'Blue', '2019-01-03 00:00:00', '2019-01-03 00:00:00');");
        ASSERT_EQ(db.execAndGet("PRAGMA page_size;").getInt(), 1024);
    }
    const QByteArray old_bytes = read_bytes(old);
    Database db(db_path());
    fill(db, 5, 0);

    store.restore(db, old);

    EXPECT_EQ(titles(db), std::vector<QString>{QStringLiteral("Old link")});
    EXPECT_EQ(db.list_links()[0].category_name, QStringLiteral("Reading"));
    const auto notes = db.list_notes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].content, QStringLiteral("old note"));
    EXPECT_EQ(notes[0].pos_x, 40);
    EXPECT_EQ(connection_of(db).execAndGet("PRAGMA integrity_check;").getString(), "ok");
    EXPECT_EQ(read_bytes(old), old_bytes);
    // No temporary copy stays behind.
    for (const std::string& name : backup_files()) {
        EXPECT_EQ(name.rfind("data-", 0), 0u) << name;
    }
}

// A restore that runs out of room half way through writing the library rolls back whole: the
// library reads as before and the connection carries on.
TEST_F(BackupTest, RestoreFailingHalfWayLeavesTheLibraryAsItWas)
{
    QTemporaryDir big_dir;
    BackupStore big_store(big_dir.path());
    {
        Database big(big_dir.filePath(QStringLiteral("data.db")));
        fill(big, 3000, 20);
    }
    const QString big_backup = big_store.make_backup(BackupKind::Daily);

    Database db(db_path());
    fill(db, 4, 1, QStringLiteral("mine"));
    const std::string before = dump(db_path());
    const int pages = connection_of(db).execAndGet("PRAGMA page_count;").getInt();
    // A disk that fills up a few pages into the write.
    connection_of(db).exec("PRAGMA max_page_count = " + std::to_string(pages + 5) + ";");

    try {
        store.restore(db, big_backup);
        ADD_FAILURE() << "restored";
    } catch (const BackupError& e) {
        EXPECT_NE(std::string(e.what()).find("full"), std::string::npos) << e.what();
    }
    EXPECT_EQ(dump(db_path()), before);
    EXPECT_EQ(db.list_links().size(), 4u);

    connection_of(db).exec("PRAGMA max_page_count = 1073741823;");
    db.add_link(QStringLiteral("Still works"), QStringLiteral("works.example"), std::nullopt, std::nullopt);
    store.restore(db, big_backup);
    EXPECT_EQ(db.list_links().size(), 3000u);
}

// A backup must hold the program's own layout and nothing beside it: a trigger, a view, a virtual
// or extra table, a changed table or index, or a header value of another program is refused with
// the object named, and nothing changes. Sync's tables are passed over: the restore keeps this
// computer's own in their place.
TEST_F(BackupTest, RestoreAcceptsOnlyTheProgramsOwnLayout)
{
    const auto state_part = [](SQLite::Database& db) {
        db.exec(
            "CREATE TABLE IF NOT EXISTS sync_state (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
            "CREATE INDEX IF NOT EXISTS sync_state_value ON sync_state(value) WHERE value != '';");
    };
    Database db(db_path());
    fill(db, 10, 1);
    state_part(connection_of(db));
    const QString good = store.make_backup(BackupKind::Daily);
    struct Case {
        const char* name;
        const char* sql;
        const char* reason;
    };
    const Case cases[] = {
        {"a trigger that deletes links",
         "CREATE TRIGGER wipe AFTER INSERT ON links BEGIN DELETE FROM links WHERE id < new.id; END;",
         "trigger \"wipe\""},
        {"a trigger naming a missing table",
         "CREATE TRIGGER ghost AFTER INSERT ON links BEGIN INSERT INTO gone VALUES (1); END;",
         "trigger \"ghost\""},
        {"a view", "CREATE VIEW every_link AS SELECT * FROM links;", "view \"every_link\""},
        {"a virtual table", "CREATE VIRTUAL TABLE search USING fts5(body);", "table \"search\""},
        {"an extra table", "CREATE TABLE extra (id INTEGER PRIMARY KEY);", "table \"extra\""},
        {"an extra index", "CREATE INDEX links_by_url ON links(url);", "index \"links_by_url\""},
        {"an index of a sync name on a table of ours", "CREATE UNIQUE INDEX sync_trap ON links(title);",
         "index \"sync_trap\""},
        {"an extra column", "ALTER TABLE links ADD COLUMN starred INTEGER NOT NULL DEFAULT 0;",
         "table \"links\" is defined differently"},
        {"a column of ours changed",
         "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = "
         "replace(sql, 'title TEXT NOT NULL', 'title TEXT NOT NULL CHECK(length(title) < 900)') WHERE name = "
         "'links'; PRAGMA writable_schema = OFF;",
         "table \"links\" is defined differently"},
        {"a foreign key that deletes links with their category",
         "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, 'ON DELETE SET NULL', 'ON "
         "DELETE CASCADE') WHERE name = 'links'; PRAGMA writable_schema = OFF;",
         "table \"links\" is defined differently"},
        {"a user version", "PRAGMA user_version = 7;", "its user_version is 7"},
        {"an application id", "PRAGMA application_id = 1234;", "its application_id is 1234"},
    };
    const std::string before = dump(db_path());
    const auto backups_before = backup_files();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QStringLiteral("hostile.db"));
        QFile::remove(file);
        ASSERT_TRUE(QFile::copy(good, file));
        {
            SQLite::Database hostile(file.toStdString(), SQLite::OPEN_READWRITE);
            hostile.exec(c.sql);
        }
        try {
            store.restore(db, file);
            ADD_FAILURE() << "restored";
        } catch (const BackupError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        EXPECT_EQ(dump(db_path()), before);
        EXPECT_EQ(backup_files(), backups_before);
    }

    // The library's own layout restores, and so does one with sync's tables, whatever they hold.
    fill(db, 1, 0, QStringLiteral("later"));
    store.restore(db, good);
    EXPECT_EQ(db.list_links().size(), 10u);
    const QString odd_sync = dir.filePath(QStringLiteral("odd-sync.db"));
    ASSERT_TRUE(QFile::copy(good, odd_sync));
    {
        SQLite::Database file(odd_sync.toStdString(), SQLite::OPEN_READWRITE);
        file.exec("CREATE TABLE sync_future (x);");
    }
    store.restore(db, odd_sync);
    EXPECT_EQ(db.list_links().size(), 10u);
}
