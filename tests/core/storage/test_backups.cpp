// Backups of a real library in temporary data folders, on a clock the test sets.
#include "support/backup_fixture.h"

#include <QFileInfo>

#include <vector>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <csignal>
#endif

using namespace pellio;
using namespace pellio::testing;

namespace {

QDateTime at(int day, int hour, int minute = 0, int second = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute, second));
}

#ifdef Q_OS_UNIX
// Writes past `bytes` fail with EFBIG, for root too: a disk that fills up half way through a copy.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &_old);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = _old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &_old); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit _old{};
};
#endif

}  // namespace

// A copy holds what was committed when it was made, even while another connection is in the middle
// of a write; it stands alone (no WAL files) and the list reads its time, kind and contents.
TEST_F(BackupTest, CopyIsConsistentSelfContainedAndListed)
{
    Database db(db_path());
    fill(db, 3, 2);
    SQLite::Database writer(db_path().toStdString(), SQLite::OPEN_READWRITE);
    writer.exec("BEGIN IMMEDIATE; INSERT INTO links(title, url, created_at) VALUES ('half', 'x', 'now');");

    const QString made = store.make_backup(BackupKind::Import);
    writer.exec("COMMIT;");

    EXPECT_EQ(QFileInfo(made).fileName(), QStringLiteral("data-20261215-213400-import.db"));
    EXPECT_EQ(backup_files(), std::vector<std::string>{"data-20261215-213400-import.db"});
    EXPECT_EQ(count(made, "links"), 3);
    {
        SQLite::Database copy(made.toStdString(), SQLite::OPEN_READONLY);
        EXPECT_EQ(copy.execAndGet("PRAGMA journal_mode;").getString(), "delete");
    }
    // A second copy in the same second gets a name of its own and lists first.
    const QString again = store.make_backup(BackupKind::Import);
    EXPECT_EQ(QFileInfo(again).fileName(), QStringLiteral("data-20261215-213400-import-2.db"));
    const auto listed = store.list();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].path, again);
    EXPECT_EQ(listed[0].links, 4);
    EXPECT_EQ(listed[0].notes, 2);
    EXPECT_EQ(listed[1].links, 3);
    EXPECT_EQ(listed[1].time, now);
    EXPECT_EQ(listed[1].kind, BackupKind::Import);
}

// The daily copy is made at the first start of each day only; other kinds do not count as it.
TEST_F(BackupTest, DailyCopyAtTheFirstStartOfEachDay)
{
    {
        Database db(db_path());
        fill(db, 2, 1);
    }
    struct Step {
        QDateTime when;
        bool import;  // a copy before an import instead of a start
        bool makes_daily;
    };
    const Step steps[] = {
        {at(15, 9), false, true},       {at(15, 18), false, false}, {at(15, 23, 59, 59), false, false},
        {at(16, 0, 0, 1), false, true}, {at(17, 7), true, false},   {at(17, 8), false, true},
        {at(17, 8, 5), false, false},   {at(20, 12), false, true},
    };
    int dailies = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.when.toString(Qt::ISODate).toStdString());
        now = step.when;
        if (step.import) {
            store.make_backup(BackupKind::Import);
            continue;
        }
        const auto made = store.backup_if_due();
        EXPECT_EQ(made.has_value(), step.makes_daily);
        dailies += step.makes_daily ? 1 : 0;
    }
    int listed_dailies = 0;
    for (const auto& backup : store.list()) {
        listed_dailies += backup.kind == BackupKind::Daily ? 1 : 0;
    }
    EXPECT_EQ(listed_dailies, dailies);
}

// Pruning keeps the 7 newest daily copies (however old) and every copy of the last 24 hours.
TEST(BackupPruning, KeepsSevenDailiesAndTheLastDay)
{
    struct Made {
        int minutes_ago;
        BackupKind kind;
        bool kept;
    };
    constexpr int H = 60;
    constexpr int D = 24 * H;
    struct Case {
        const char* name;
        std::vector<Made> made;
    };
    const Case cases[] = {
        {"ten daily copies",
         {{9 * D, BackupKind::Daily, false},
          {8 * D, BackupKind::Daily, false},
          {7 * D, BackupKind::Daily, false},
          {6 * D, BackupKind::Daily, true},
          {5 * D, BackupKind::Daily, true},
          {4 * D, BackupKind::Daily, true},
          {3 * D, BackupKind::Daily, true},
          {2 * D, BackupKind::Daily, true},
          {D, BackupKind::Daily, true},
          {0, BackupKind::Daily, true}}},
        {"the last 24 hours, of every kind",
         {{30 * D, BackupKind::Daily, true},
          {3 * D, BackupKind::Import, false},
          {D + 1, BackupKind::Upgrade, false},
          {D, BackupKind::Restore, true},
          {23 * H, BackupKind::Import, true},
          {H, BackupKind::Upgrade, true},
          {1, BackupKind::Import, true},
          {1, BackupKind::Import, true}}},
    };
    const QDateTime base(QDate(2026, 12, 15), QTime(21, 34, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        QDateTime now = base;
        BackupStore store(dir.path(), [&now] { return now; });
        {
            Database db(dir.filePath(QStringLiteral("data.db")));
        }
        std::vector<std::pair<QDateTime, BackupKind>> expected;
        for (const Made& made : c.made) {
            now = base.addSecs(-60LL * made.minutes_ago);
            store.make_backup(made.kind);
            if (made.kept) {
                expected.insert(expected.begin(), {now, made.kind});
            }
        }
        now = base;
        store.prune();
        std::vector<std::pair<QDateTime, BackupKind>> kept;
        for (const auto& backup : store.list()) {
            kept.emplace_back(backup.time, backup.kind);
        }
        EXPECT_EQ(kept, expected);
    }
}

// A copy that cannot be made is an error, never a half file under a backup's name, and the store
// tells its caller to report it once.
TEST_F(BackupTest, FailuresLeaveNoBackupAndAreReportedOnce)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* reason;
    };
    std::vector<Case> cases = {
        {"backups folder is a file", [this] { write_bytes(backups_dir(), "not a folder"); },
         "Cannot create the backup folder"},
        {"damaged library", [this] { damage(db_path()); }, "damaged"},
    };
#ifdef Q_OS_UNIX
    cases.push_back({"disk full half way", nullptr, "Could not write the backup"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(backups_dir()).removeRecursively();
        QFile::remove(backups_dir());
        QFile::remove(db_path());
        {
            Database db(db_path());
            fill(db, 2000, 10);
        }
        BackupStore fresh(data_dir(), [this] { return now; });
        if (c.arrange) {
            c.arrange();
        }
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
#ifdef Q_OS_UNIX
                std::unique_ptr<FileSizeLimit> limit;
                if (!c.arrange) {
                    limit = std::make_unique<FileSizeLimit>(64 * 1024);
                }
#endif
                fresh.make_backup(BackupKind::Import);
                ADD_FAILURE() << "made a backup";
            } catch (const BackupError& e) {
                EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
            }
            EXPECT_EQ(fresh.claim_failure_report(), attempt == 0);
        }
        EXPECT_FALSE(fresh.last_failure().isEmpty());
        if (QFileInfo(backups_dir()).isDir()) {
            EXPECT_EQ(backup_files(), std::vector<std::string>{});
        }
    }
}

// Opening an older layout copies the old file first; a new file and an up-to-date one are not
// copied, and a folder that cannot take the copy does not keep the library from opening.
TEST_F(BackupTest, UpgradeOfAnOlderLayoutIsCopiedFirst)
{
    {
        SQLite::Database old(db_path().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        old.exec(
            "CREATE TABLE notes (id INTEGER PRIMARY KEY AUTOINCREMENT, content TEXT NOT NULL, "
            "color TEXT NOT NULL, pinned INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL, "
            "updated_at TEXT NOT NULL);"
            "INSERT INTO notes(content, color, created_at, updated_at) VALUES ('old', 'Red', 'a', 'b');");
    }
    const std::string old_dump = dump(db_path());
    {
        Database db(db_path(), store.upgrade_hook());
        EXPECT_EQ(db.list_notes().size(), 1u);
    }
    ASSERT_EQ(store.list().size(), 1u);
    const BackupInfo copy = store.list()[0];
    EXPECT_EQ(copy.kind, BackupKind::Upgrade);
    EXPECT_EQ(dump(copy.path), old_dump);
    EXPECT_NE(dump(db_path()), old_dump);
    {
        Database again(db_path(), store.upgrade_hook());
    }
    QTemporaryDir other;
    BackupStore other_store(other.path());
    {
        Database fresh(other.filePath(QStringLiteral("data.db")), other_store.upgrade_hook());
    }
    EXPECT_EQ(store.list().size(), 1u);
    EXPECT_EQ(other_store.list().size(), 0u);
    EXPECT_FALSE(store.claim_failure_report());

    // The same upgrade with a file where the backups folder belongs.
    QTemporaryDir blocked;
    write_bytes(blocked.filePath(QStringLiteral("backups")), "x");
    {
        SQLite::Database old(blocked.filePath(QStringLiteral("data.db")).toStdString(),
                             SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        old.exec(
            "CREATE TABLE notes (id INTEGER PRIMARY KEY AUTOINCREMENT, content TEXT NOT NULL, "
            "color TEXT NOT NULL, pinned INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL, "
            "updated_at TEXT NOT NULL);");
    }
    BackupStore blocked_store(blocked.path());
    Database upgraded(blocked.filePath(QStringLiteral("data.db")), blocked_store.upgrade_hook());
    EXPECT_EQ(upgraded.list_categories().size(), 1u);
    EXPECT_TRUE(blocked_store.claim_failure_report());
}

// Files of other names in the folder are never touched; a copy's leftovers go after an hour.
TEST_F(BackupTest, PruneLeavesOtherFilesAndClearsOldLeftovers)
{
    {
        Database db(db_path());
    }
    QDir().mkpath(backups_dir());
    const QString mine = QDir(backups_dir()).filePath(QStringLiteral("my notes.txt"));
    const QString old_part = QDir(backups_dir()).filePath(QStringLiteral("data-x.db.1a2b.part"));
    const QString new_part = QDir(backups_dir()).filePath(QStringLiteral("data-y.db.3c4d.part"));
    for (const QString& file : {mine, old_part, new_part}) {
        write_bytes(file, "x");
    }
    {
        QFile f(old_part);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-2 * 3600),
                                  QFileDevice::FileModificationTime));
    }
    store.make_backup(BackupKind::Daily);
    EXPECT_TRUE(QFile::exists(mine));
    EXPECT_TRUE(QFile::exists(new_part));
    EXPECT_FALSE(QFile::exists(old_part));
}

// A copy killed half way leaves its temporary file and journal beside the backup; the next copy to
// that name removes them, and nothing whose name the copy does not make.
TEST_F(BackupTest, ACopyClearsTheLeftoversOfAKilledCopyToTheSameName)
{
    {
        Database db(db_path());
    }
    QTemporaryDir out;
    const QString dest = out.filePath(QStringLiteral("saved [1].db"));
    const QStringList leftovers = {QStringLiteral("saved [1].db.1a2b3c4d.part"),
                                   QStringLiteral("saved [1].db.1a2b3c4d.part-journal"),
                                   QStringLiteral("saved [1].db.9.part")};
    const QStringList others = {
        QStringLiteral("saved [1].db.notes.part"), QStringLiteral("other.db.1a2b.part"),
        QStringLiteral("saved [1].db.1a2b.part.txt"), QStringLiteral("xsaved [1].db.1a2b.part")};
    for (const QString& name : leftovers + others) {
        write_bytes(out.filePath(name), "x");
    }
    write_backup(db_path(), dest);
    QStringList expected = others;
    expected << QStringLiteral("saved [1].db");
    expected.sort();
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files, QDir::Name), expected);
}
