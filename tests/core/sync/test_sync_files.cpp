// The files between computers: cut short, still arriving, copied by a sync service as conflict
// copies, hostile, or a folder that goes away; none of them is merged in part or stops the rest.
#include "support/sync_fixture.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <ostream>

namespace pellio::testing {
namespace {

using Problem = SyncOutcome::Problem;

// A file that cannot be opened gives the same empty array as an empty file, so a caller that needs
// the contents has to check for that.
QByteArray read_all(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The ASSERT macro needs a function returning void and leaves only this helper: a failed open is
// recorded, but the calling test runs on. The file is closed on return, so a sync that follows
// sees all the bytes.
void write_all(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Each case puts a damaged copy of A's first change file in place; B skips it without merging any
// of it and merges the whole file once it is back.
struct Damage {
    const char* name;
    // It gets the bytes of the whole file and returns what is put in its place, so the original
    // stays at hand to be restored later.
    std::function<QByteArray(const QByteArray&)> damage;
};

void PrintTo(const Damage& damage, std::ostream* out)
{
    *out << damage.name;
}

// Each Damage value becomes a test of its own with fresh computers, so one kind of damage cannot
// hide the effect of another.
class SyncDamagedFileTest : public SyncTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(SyncDamagedFileTest, IsSkippedUntilWhole)
{
    auto a = computer(QStringLiteral("a"));
    auto b = computer(QStringLiteral("b"));
    for (int i = 0; i < 20; ++i) {
        a->library->add_link(QStringLiteral("Link %1").arg(i),
                             QStringLiteral("https://example.org/%1").arg(i), std::nullopt, {});
    }
    // Only A syncs here. B must not have read the file before it is damaged, or there would be
    // nothing left to skip.
    ASSERT_EQ(a->sync().problem, Problem::none);
    const QString path = QDir(device_dir(*a)).filePath(QStringLiteral("changes-00000001.jsonl"));
    const QByteArray whole = read_all(path);
    ASSERT_FALSE(whole.isEmpty());
    write_all(path, GetParam().damage(whole));
    const auto before = b->rows();

    const SyncOutcome skipped = b->sync();
    // A damaged file is counted as skipped but is not a problem of the exchange as a whole, since
    // it may simply not have arrived completely.
    EXPECT_EQ(skipped.problem, Problem::none);
    EXPECT_EQ(skipped.files_skipped, 1);
    EXPECT_EQ(b->rows(), before);

    // The whole file returns under the same name. B must therefore not have noted the skipped one
    // as done, or the 20 links would never reach it.
    write_all(path, whole);
    const SyncOutcome merged = b->sync();
    EXPECT_EQ(merged.files_skipped, 0);
    EXPECT_EQ(merged.added.links.size(), 20U);
    exchange({a.get(), b.get()});
    EXPECT_EQ(a->rows(), b->rows());
}

// Changes one value in the first line and keeps the rest, including the newline at end. The
// trailer is left as it was, so its checksum no longer fits and the caller has to write a new one.
// The bytes must contain a newline.
QByteArray with_header(const QByteArray& whole, const std::string& key, const nlohmann::json& value)
{
    const qsizetype end = whole.indexOf('\n');
    nlohmann::json header = nlohmann::json::parse(whole.left(end).toStdString());
    header[key] = value;
    QByteArray out = QByteArray::fromStdString(header.dump()) + whole.mid(end);
    return out;
}

// In trailer_missing the search starts at size - 2 to step over the file's last newline. It finds
// the newline before the trailer, and the + 1 keeps that one, so the file ends cleanly after its
// last record.
INSTANTIATE_TEST_SUITE_P(
    Files, SyncDamagedFileTest,
    ::testing::Values(
        Damage{"cut_in_half", [](const QByteArray& w) -> QByteArray { return w.left(w.size() / 2); }},
        Damage{
            "trailer_missing",
            [](const QByteArray& w) -> QByteArray { return w.left(w.lastIndexOf('\n', w.size() - 2) + 1); }},
        Damage{"empty", [](const QByteArray&) -> QByteArray { return QByteArray(); }},
        Damage{"one_byte_changed",
               [](const QByteArray& w) -> QByteArray {
                   QByteArray out = w;
                   // Turning "Link 3" into "Xink 3" keeps the length, the lines and the JSON
                   // valid, so only the checksum can give the change away.
                   out[out.indexOf("Link 3")] = 'X';
                   return out;
               }},
        Damage{"zeros_of_a_service_still_writing",
               [](const QByteArray& w) -> QByteArray {
                   // The file keeps its full length: of 900 bytes the first 300 stay and 600
                   // become zeros. A check of the size alone would take it for complete.
                   return w.left(w.size() / 3) + QByteArray(w.size() - w.size() / 3, '\0');
               }},
        // Written by a newer program: its checksum is right, but it is not read.
        Damage{"future_version",
               [](const QByteArray& w) -> QByteArray {
                   const QByteArray body = with_header(w, "pellio_sync", 99);
                   // The trailer begins after the last newline but one. What comes before it is
                   // the part that the checksum covers.
                   const qsizetype trailer = body.lastIndexOf('\n', body.size() - 2) + 1;
                   const QByteArray content = body.left(trailer);
                   // The end value counts the records without the header line, hence the - 1: a
                   // header and 20 records make 21 newlines and an end of 20. With the count and
                   // the checksum both right, the version is the only ground left for skipping the
                   // file.
                   const nlohmann::json t = {
                       {"end", content.count('\n') - 1},
                       {"sha256",
                        QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex().toStdString()}};
                   return content + QByteArray::fromStdString(t.dump()) + '\n';
               }}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

// A hostile or broken peer that writes a right checksum over wrong content.
TEST_F(SyncTest, AFileWithAValidChecksumOverBadRecordsIsSkipped)
{
    // There is no second computer here. The test writes the folder of a device called "evil" by
    // hand, in the place where B looks for others.
    auto b = computer(QStringLiteral("b"));
    const QString dir = QDir(folder).filePath(QStringLiteral("Pellio/evil"));
    QDir().mkpath(dir);
    // Builds a complete file around the given lines. Here end needs no - 1, because only the lines
    // after the header are counted. The same name is written each time, so B has to look at the
    // file again although it skipped the one before.
    const auto file = [&](const QByteArray& lines) {
        const QByteArray content =
            "{\"pellio_sync\":1,\"type\":\"changes\",\"device\":\"evil\",\"seq\":1}\n" + lines;
        const nlohmann::json t = {
            {"end", lines.count('\n')},
            {"sha256", QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex().toStdString()}};
        write_all(QDir(dir).filePath(QStringLiteral("changes-00000001.jsonl")),
                  content + QByteArray::fromStdString(t.dump()) + '\n');
    };
    const auto before = b->rows();
    // The cases go from text that is not JSON, through JSON that is not an object, to records with
    // bad fields: a u or a p holding a path that climbs out with "../", and an n record with
    // nothing after its ca.
    for (const QByteArray& lines :
         {QByteArray("{not json\n"), QByteArray("[1,2,3]\n"),
          QByteArray(
              "{\"k\":\"l\",\"u\":\"../../etc\",\"s\":\"0000000000000001-evil\",\"o\":\"evil\",\"ca\":\"\","
              "\"t\":\"x\",\"url\":\"https://x/\"}\n"),
          QByteArray("{\"k\":\"l\",\"u\":\"abc\",\"s\":\"0000000000000001-evil\",\"o\":\"evil\",\"ca\":\"\","
                     "\"t\":\"x\",\"url\":\"https://x/\",\"p\":\"../../data.db\"}\n"),
          QByteArray(
              "{\"k\":\"n\",\"u\":\"abc\",\"s\":\"0000000000000001-evil\",\"o\":\"evil\",\"ca\":\"\"}\n")}) {
        SCOPED_TRACE(lines.toStdString());
        file(lines);
        const SyncOutcome outcome = b->sync();
        EXPECT_EQ(outcome.problem, Problem::none);
        EXPECT_EQ(outcome.files_skipped, 1);
        // Comparing the rows after each case shows that no part of a refused file was merged.
        EXPECT_EQ(b->rows(), before);
    }
    // Larger than any file of ours: skipped without being read (a sparse file costs no disk).
    QFile huge(QDir(dir).filePath(QStringLiteral("changes-00000001.jsonl")));
    ASSERT_TRUE(huge.open(QIODevice::ReadWrite));
    ASSERT_TRUE(huge.resize(qint64{600} * 1024 * 1024));
    huge.close();
    EXPECT_EQ(b->sync().files_skipped, 1);
}

TEST_F(SyncTest, ConflictCopiesAreReadLikeAnyOtherFile)
{
    auto a = computer(QStringLiteral("a"));
    auto b = computer(QStringLiteral("b"));
    a->library->add_link(QStringLiteral("First"), QStringLiteral("https://first.example.org/"), std::nullopt,
                         {});
    ASSERT_EQ(a->sync().problem, Problem::none);
    const QString dir = device_dir(*a);
    // These bytes are kept to make copies from, one complete and one cut short.
    const QByteArray first = read_all(QDir(dir).filePath(QStringLiteral("changes-00000001.jsonl")));
    // A's library restored from an older copy wrote number 2 again; the service kept both versions.
    a->library->add_link(QStringLiteral("Second"), QStringLiteral("https://second.example.org/"),
                         std::nullopt, {});
    ASSERT_EQ(a->sync().problem, Problem::none);
    const QByteArray second = read_all(QDir(dir).filePath(QStringLiteral("changes-00000002.jsonl")));
    // The copy holds the same bytes as file 2 under a name of the kind a sync service gives. It
    // has to be recognised as a change file, and merging the same records twice must not add a
    // second link.
    write_all(
        QDir(dir).filePath(QStringLiteral("changes-00000002.sync-conflict-20261216-123456-ABCDEFG.jsonl")),
        second);
    write_all(QDir(dir).filePath(QStringLiteral("changes-00000001 (1).jsonl")), first);
    // Losing five bytes damages only the trailer, which is enough for the file to count as
    // incomplete.
    write_all(QDir(dir).filePath(QStringLiteral("changes-00000001 (conflicted copy 2026-12-16).jsonl")),
              first.left(first.size() - 5));
    const SyncOutcome outcome = b->sync();
    EXPECT_EQ(outcome.problem, Problem::none);
    EXPECT_EQ(outcome.files_skipped, 1);  // the cut copy
    // Five files lie in the folder: numbers 1 and 2, a complete copy of each, and the cut copy.
    // Four are read and one is skipped.
    EXPECT_EQ(outcome.files_read, 4);
    EXPECT_EQ(b->library->db().list_links().size(), 2U);
    // Copies read once are not read again; the cut one is tried again until the service removes it.
    const SyncOutcome again = b->sync();
    EXPECT_EQ(again.files_read, 0);
    EXPECT_EQ(again.files_skipped, 1);
    QFile::remove(QDir(dir).filePath(QStringLiteral("changes-00000001 (conflicted copy 2026-12-16).jsonl")));
    exchange({a.get(), b.get()});
    EXPECT_EQ(a->rows(), b->rows());
}

TEST_F(SyncTest, AFolderThatDisappearsLeavesTheLibraryAloneAndIsCaughtUpWith)
{
    auto a = computer(QStringLiteral("a"));
    auto b = computer(QStringLiteral("b"));
    a->library->add_link(QStringLiteral("Before"), QStringLiteral("https://before.example.org/"),
                         std::nullopt, {});
    exchange({a.get(), b.get()});
    const QString away = root.filePath(QStringLiteral("unplugged"));
    // Moving the folder away keeps its contents, like a drive that is unplugged and comes back
    // later with the same files.
    ASSERT_TRUE(QDir().rename(folder, away));
    a->library->add_link(QStringLiteral("While away"), QStringLiteral("https://away.example.org/"),
                         std::nullopt, {});
    const auto before = a->rows();
    // This sync fails with a link waiting to go out. It must not count that link as sent, or B
    // would miss it in the exchange after the folder returns.
    const SyncOutcome missing = a->sync();
    EXPECT_EQ(missing.problem, Problem::folder_missing);
    EXPECT_FALSE(missing.detail.isEmpty());
    EXPECT_EQ(a->rows(), before);
    EXPECT_FALSE(QFileInfo::exists(folder));  // never made again by the engine: it may be a drive not there

    ASSERT_TRUE(QDir().rename(away, folder));
    exchange({a.get(), b.get()});
    EXPECT_NE(b->link_id(QStringLiteral("While away")), 0);
    EXPECT_EQ(a->rows(), b->rows());
}

TEST_F(SyncTest, AFolderThatCannotBeWrittenStillReadsTheOthers)
{
    auto a = computer(QStringLiteral("a"));
    auto b = computer(QStringLiteral("b"));
    a->library->add_link(QStringLiteral("A"), QStringLiteral("https://a.example.org/"), std::nullopt, {});
    ASSERT_EQ(a->sync().problem, Problem::none);
    // A file where B's folder should be: B cannot write, but reads A's changes.
    QDir().mkpath(QDir(folder).filePath(QStringLiteral("Pellio")));
    // A plain file in the way stops the folder from being made whatever rights the user has, so
    // the test needs no change of permissions.
    write_all(device_dir(*b), "not a folder");
    // The note gives B something of its own to send. It has to wait in B's library and reach A
    // once the obstacle is removed.
    b->library->add_note(QStringLiteral("kept"), QStringLiteral("Blue"));
    const SyncOutcome outcome = b->sync();
    EXPECT_EQ(outcome.problem, Problem::folder_unwritable);
    // The write problem is reported, yet A's link has arrived, so reading must not depend on
    // writing having worked.
    EXPECT_NE(b->link_id(QStringLiteral("A")), 0);
    QFile::remove(device_dir(*b));
    exchange({a.get(), b.get()});
    EXPECT_EQ(a->library->db().list_notes().size(), 1U);
    EXPECT_EQ(a->rows(), b->rows());
}

TEST_F(SyncTest, ACancelledExchangeIsTakenUpByTheNext)
{
    auto a = computer(QStringLiteral("a"));
    auto b = computer(QStringLiteral("b"));
    a->library->add_link(QStringLiteral("A"), QStringLiteral("https://a.example.org/"), std::nullopt, {});
    ASSERT_EQ(a->sync().problem, Problem::none);
    const auto before = b->rows();
    // The flag is set before the run starts, so the result does not depend on threads or on
    // timing.
    const std::atomic<bool> cancel{true};
    EXPECT_EQ(b->engine->run(SyncRequest{}, &cancel).problem, Problem::cancelled);
    EXPECT_EQ(b->rows(), before);
    // A cancelled run must leave nothing marked as read or sent, as this exchange has to bring
    // both sides level.
    exchange({b.get(), a.get()});
    EXPECT_EQ(a->rows(), b->rows());
}

// A syncs far more often than B, which stays away from the first exchange until the end. B and the
// new computer C must both reach the final state from the few files that remain.
TEST_F(SyncTest, ManyChangeFilesFoldIntoASnapshotThatLateComersStartFrom)
{
    auto a = computer(QStringLiteral("a"));
    auto b = computer(QStringLiteral("b"));
    const qint64 note = a->library->add_note(QStringLiteral("edit 0"), QStringLiteral("Yellow"));
    const qint64 gone = a->library->add_link(QStringLiteral("Gone"),
                                             QStringLiteral("https://gone.example.org/"), std::nullopt, {});
    exchange({a.get(), b.get()});
    // This deletion goes out with the first of the edits below, so it is among the oldest changes
    // when the files are folded together.
    a->library->delete_link(gone);
    for (int i = 1; i <= 110; ++i) {
        // The text differs in each round, so each of the 110 syncs has a change to write.
        a->library->update_note(note, QStringLiteral("edit %1").arg(i), QStringLiteral("Yellow"), false);
        ASSERT_EQ(a->sync().problem, Problem::none);
    }
    const QStringList files =
        QDir(device_dir(*a)).entryList({QStringLiteral("*.jsonl")}, QDir::Files, QDir::Name);
    // Without folding there would be a change file for each of the 110 rounds, so fewer than 20
    // shows that old ones were removed.
    EXPECT_LT(files.size(), 20);
    EXPECT_TRUE(std::any_of(files.begin(), files.end(),
                            [](const QString& name) { return name.startsWith(QLatin1String("snapshot-")); }));
    // C is created only now, so it has no earlier state to build on and depends wholly on what the
    // folder still holds.
    auto c = computer(QStringLiteral("c"));
    exchange({b.get(), c.get(), a.get()});
    EXPECT_EQ(b->library->db().list_notes().front().content, QStringLiteral("edit 110"));
    // B still had this link from the first exchange. The snapshot therefore has to carry deletions
    // as well as the rows that exist, or B would keep it.
    EXPECT_EQ(b->link_id(QStringLiteral("Gone")), 0);
    EXPECT_EQ(a->rows(), b->rows());
    EXPECT_EQ(a->rows(), c->rows());
}

}  // namespace
}  // namespace pellio::testing
