// What sits in the sync folder cannot stop sync nor make it lose changes: a full drive keeps the
// changes queued until there is room, a named pipe or a link to a device under a picture's name is
// not read, and a file that never arrives whole is given up after its tries without holding back
// what came after it.
#include "support/sync_fixture.h"

#include "pellio/core/storage/db.h"
#include "pellio/core/sync/sync_files.h"

#include <sys/stat.h>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

using namespace pellio;
using namespace pellio::testing;
using Problem = SyncOutcome::Problem;

namespace {

QByteArray picture_bytes(qsizetype size)
{
    QByteArray bytes = QByteArray("\x89PNG\r\n\x1a\n", 8);
    bytes.resize(size);
    for (qsizetype i = 8; i < size; ++i) {
        bytes[i] = static_cast<char>(QRandomGenerator::global()->bounded(256));
    }
    return bytes;
}

void write_file(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QStringList names_in(const QString& dir, const QString& pattern = QStringLiteral("*"))
{
    return QDir(dir).entryList({pattern}, QDir::Files | QDir::System | QDir::Hidden);
}

class SyncHostileTest : public SyncTest {
protected:
    // Adds a link with a picture of `size` bytes; the picture's file name under "images/".
    static void add_pictured(Computer& c, const QString& title, qsizetype size)
    {
        const QString rel = QStringLiteral("images/") + title + QStringLiteral(".png");
        write_file(QDir(c.data_dir).filePath(rel), picture_bytes(size));
        c.library->add_link(title, QStringLiteral("https://%1.example.org/").arg(title), std::nullopt, rel);
    }
    QString pictures_of(const Computer& c, const QString& base = {}) const
    {
        return QDir(own_dir(c, base)).filePath(QStringLiteral("pictures"));
    }
    QString own_dir(const Computer& c, const QString& base = {}) const
    {
        return base.isEmpty() ? device_dir(c) : QDir(base).filePath(QStringLiteral("Pellio/") + c.device);
    }
    // Syncs `c` until it gives up what it cannot read, its clock moving as a minute timer would.
    static SyncOutcome sync_until_given_up(Computer& c)
    {
        SyncOutcome outcome;
        for (int i = 0; i < 2 * sync::GIVE_UP_TRIES + 10 && outcome.files_failed == 0; ++i) {
            c.now += 3 * MINUTE_MS;
            outcome = c.sync();
        }
        return outcome;
    }
};

TEST_F(SyncHostileTest, AFullDriveSendsNothingCutAndTheChangesGoOutOnceThereIsRoom)
{
    const QString mount = root.filePath(QStringLiteral("small"));
    QDir().mkpath(mount);
    if (QProcess::execute(QStringLiteral("mount"),
                          {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                           QStringLiteral("size=3m"), QStringLiteral("tmpfs"), mount}) != 0) {
        GTEST_SKIP() << "mounting a small tmpfs is not permitted here";
    }
    struct Unmount {
        QString path;
        ~Unmount() { QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), path}); }
    } unmount{mount};
    auto a = std::make_unique<Computer>(root.path(), QStringLiteral("a"), mount);
    auto b = std::make_unique<Computer>(root.path(), QStringLiteral("b"), mount);
    ASSERT_EQ(a->sync().problem, Problem::none);
    const QStringList files_before = names_in(own_dir(*a, mount), QStringLiteral("*.jsonl"));
    add_pictured(*a, QStringLiteral("big"), 1024 * 1024);
    a->library->add_link(QStringLiteral("Plain"), QStringLiteral("https://plain.example.org/"), std::nullopt,
                         {});
    // Room for a part of the picture only.
    const QString filler = QDir(mount).filePath(QStringLiteral("filler"));
    write_file(filler, QByteArray(static_cast<qsizetype>(3 * 1024 * 1024 - 300 * 1024 - 16 * 1024), 'f'));

    const SyncOutcome full = a->sync();
    EXPECT_EQ(full.problem, Problem::folder_full) << full.detail.toStdString();
    EXPECT_EQ(full.bytes_written, 0);
    for (const QString& name : names_in(pictures_of(*a, mount))) {
        // Whatever is under a picture's final name is the whole picture.
        EXPECT_EQ(QFileInfo(QDir(pictures_of(*a, mount)).filePath(name)).size(), 1024 * 1024)
            << name.toStdString();
    }
    const QStringList files_while_full = names_in(own_dir(*a, mount), QStringLiteral("*.jsonl"));
    EXPECT_EQ(files_while_full, files_before);
    ASSERT_EQ(b->sync().problem, Problem::none);
    EXPECT_EQ(b->link_id(QStringLiteral("Plain")), 0);

    ASSERT_TRUE(QFile::remove(filler));
    const SyncOutcome roomy = a->sync();
    EXPECT_EQ(roomy.problem, Problem::none) << roomy.detail.toStdString();
    EXPECT_GT(roomy.bytes_written, 1024 * 1024);
    EXPECT_EQ(names_in(own_dir(*a, mount), QStringLiteral("*.jsonl")).size(), files_before.size() + 1);
    EXPECT_EQ(names_in(pictures_of(*a, mount)).size(), 1);
    ASSERT_EQ(b->sync().problem, Problem::none);
    EXPECT_EQ(a->rows(), b->rows());
    EXPECT_NE(b->link_id(QStringLiteral("big")), 0);
}

// A named pipe would block the reader in open for ever, a link to /dev/zero would be read for ever;
// neither is opened, and the link whose picture it stood for arrives without it once given up,
// with what was sent after it.
TEST_F(SyncHostileTest, APictureThatIsAPipeOrALinkToADeviceIsNotReadAndHoldsNothingBack)
{
    for (const char* kind : {"fifo", "dev-zero"}) {
        SCOPED_TRACE(kind);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        auto a = computer(QStringLiteral("a-") + QLatin1String(kind));
        auto b = computer(QStringLiteral("b-") + QLatin1String(kind));
        add_pictured(*a, QStringLiteral("pictured"), 4096);
        ASSERT_EQ(a->sync().problem, Problem::none);
        const QStringList published = names_in(pictures_of(*a));
        ASSERT_EQ(published.size(), 1);
        const QString target = QDir(pictures_of(*a)).filePath(published.front());
        ASSERT_TRUE(QFile::remove(target));
        if (std::string(kind) == "fifo") {
#ifdef Q_OS_WIN
            GTEST_SKIP() << "Windows has no FIFOs or device files in its folders";
#else
            ASSERT_EQ(mkfifo(target.toLocal8Bit().constData(), 0600), 0);
#endif
        } else {
            ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), target));
        }
        a->library->add_link(QStringLiteral("Later"), QStringLiteral("https://later.example.org/"),
                             std::nullopt, {});
        ASSERT_EQ(a->sync().problem, Problem::none);

        const SyncOutcome first = b->sync();
        EXPECT_EQ(first.problem, Problem::none);
        EXPECT_EQ(first.files_skipped, 1);
        EXPECT_EQ(b->link_id(QStringLiteral("pictured")), 0);
        const SyncOutcome given_up = sync_until_given_up(*b);
        EXPECT_EQ(given_up.files_failed, 1);
        EXPECT_NE(b->link_id(QStringLiteral("pictured")), 0);
        EXPECT_NE(b->link_id(QStringLiteral("Later")), 0);
        EXPECT_FALSE(b->library->db().get_link(b->link_id(QStringLiteral("pictured")))->image_path);
        // Nothing is given up twice.
        EXPECT_EQ(b->sync().files_failed, 0);
    }
}

// A change file cut short, one replaced by a link out of the folder, and one missing from the
// numbers: each is tried again at first, then given up, and the files after it are merged.
TEST_F(SyncHostileTest, AFileThatNeverArrivesWholeIsGivenUpAndHoldsBackNothingAfterIt)
{
    const QString outside = root.filePath(QStringLiteral("outside.jsonl"));
    for (const char* damage : {"cut", "link-out", "missing"}) {
        SCOPED_TRACE(damage);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        auto a = computer(QStringLiteral("a-") + QLatin1String(damage));
        auto b = computer(QStringLiteral("b-") + QLatin1String(damage));
        a->library->add_link(QStringLiteral("First"), QStringLiteral("https://first.example.org/"),
                             std::nullopt, {});
        ASSERT_EQ(a->sync().problem, Problem::none);
        a->library->add_link(QStringLiteral("Second"), QStringLiteral("https://second.example.org/"),
                             std::nullopt, {});
        ASSERT_EQ(a->sync().problem, Problem::none);
        const QStringList files = names_in(device_dir(*a), QStringLiteral("changes-*.jsonl"));
        ASSERT_EQ(files.size(), 2);
        const QString first = QDir(device_dir(*a)).filePath(files.front());
        QFile original(first);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        const QByteArray whole = original.readAll();
        original.close();
        ASSERT_TRUE(QFile::remove(first));
        if (std::string(damage) == "cut") {
            write_file(first, whole.left(whole.size() / 2));
        } else if (std::string(damage) == "link-out") {
            write_file(outside, whole);
            ASSERT_TRUE(QFile::link(outside, first));
        }

        const SyncOutcome first_try = b->sync();
        EXPECT_EQ(first_try.files_skipped, 1);
        EXPECT_EQ(b->link_id(QStringLiteral("Second")), 0);
        const SyncOutcome given_up = sync_until_given_up(*b);
        EXPECT_EQ(given_up.problem, Problem::none);
        EXPECT_EQ(given_up.files_failed, 1);
        EXPECT_NE(b->link_id(QStringLiteral("Second")), 0);
        EXPECT_EQ(b->link_id(QStringLiteral("First")), 0);
        QFile::remove(outside);
    }
}

// A device folder that is a link is not read, and a link planted under this computer's own name
// is never written through.
TEST_F(SyncHostileTest, FoldersThatAreLinksAreNeitherReadNorWrittenThrough)
{
    auto a = computer(QStringLiteral("a"));
    auto b = computer(QStringLiteral("b"));
    a->library->add_link(QStringLiteral("A"), QStringLiteral("https://a.example.org/"), std::nullopt, {});
    ASSERT_EQ(a->sync().problem, Problem::none);
    const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().rename(device_dir(*a), elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, device_dir(*a)));
    ASSERT_EQ(b->sync().problem, Problem::none);
    EXPECT_EQ(b->link_id(QStringLiteral("A")), 0);

    const QString trap = root.filePath(QStringLiteral("trap"));
    QDir().mkpath(trap);
    ASSERT_TRUE(QDir(device_dir(*b)).removeRecursively());
    ASSERT_TRUE(QFile::link(trap, device_dir(*b)));
    b->library->add_link(QStringLiteral("B"), QStringLiteral("https://b.example.org/"), std::nullopt, {});
    EXPECT_EQ(b->sync().problem, Problem::folder_unwritable);
    EXPECT_TRUE(names_in(trap).isEmpty()) << names_in(trap).join(QLatin1Char(' ')).toStdString();
}

}  // namespace

namespace {

// A large merge folds its log into the file as it goes: the log it leaves stays small, where one
// held back for the whole merge grew with every row.
TEST_F(SyncHostileTest, ALargeMergeLeavesASmallWriteAheadLog)
{
    auto a = computer(QStringLiteral("a"));
    auto b = computer(QStringLiteral("b"));
    a->library->db().add_links_batch([] {
        std::vector<NewLink> links;
        for (int i = 0; i < 60000; ++i) {
            links.push_back(NewLink{QStringLiteral("Link %1 with a title of some length").arg(i),
                                    QStringLiteral("https://www.example%1.org/a/page").arg(i),
                                    QStringLiteral("Category %1").arg(i % 5), std::nullopt,
                                    QStringLiteral("2024-05-01 12:00:00")});
        }
        return links;
    });
    ASSERT_EQ(a->sync().problem, Problem::none);
    const SyncOutcome merged = b->sync();
    ASSERT_EQ(merged.problem, Problem::none);
    ASSERT_EQ(merged.added.links.size(), 60000u);
    const qint64 wal = QFileInfo(b->db_path() + QStringLiteral("-wal")).size();
    EXPECT_LE(wal, qint64{24} * 1024 * 1024) << wal;
}

}  // namespace

namespace {

// Another program writes to the library while an exchange runs (the clock is read after the
// exchange began): the exchange says so, and the next one, comparing every row, sends the write.
TEST_F(SyncHostileTest, AWriteByAnotherProgramDuringAnExchangeIsSentByTheNext)
{
    auto a = computer(QStringLiteral("a"));
    auto b = computer(QStringLiteral("b"));
    exchange({a.get(), b.get()});
    bool armed = false;
    SyncEngine engine(a->db_path(), a->data_dir, folder, a->device, [&] {
        if (armed) {
            armed = false;
            Database other(a->db_path());
            other.add_link(QStringLiteral("Outside"), QStringLiteral("https://outside.example.org/"),
                           std::nullopt, std::nullopt);
        }
        return a->now += 1000;
    });
    ASSERT_FALSE(engine.run(SyncRequest{}).outside_writes);
    armed = true;
    SyncRequest changed;
    changed.everything = false;
    const SyncOutcome during = engine.run(changed);
    ASSERT_EQ(during.problem, Problem::none);
    EXPECT_TRUE(during.outside_writes);
    ASSERT_EQ(b->sync().problem, Problem::none);
    EXPECT_EQ(b->link_id(QStringLiteral("Outside")), 0);

    const SyncOutcome next = engine.run(SyncRequest{});
    EXPECT_FALSE(next.outside_writes);
    ASSERT_EQ(b->sync().problem, Problem::none);
    EXPECT_NE(b->link_id(QStringLiteral("Outside")), 0);
}

}  // namespace
